cmake_minimum_required(VERSION 3.20)
# The old linker script's layout, from outside: the symbols games use, with
# the values they must have, and 0xFF in the gaps of the image. Then the
# fixture checks the same from inside the running cartridge.
include(${CMAKE_CURRENT_LIST_DIR}/devkit.cmake)
devkit_build(${FOLDER} SOURCES ${FIXTURES}/layout.c ${FIXTURES}/fast.iwram.c)
devkit_symbols(${FOLDER})

set(required __rom_end __rom_end__ __text_start __iwram_start __iwram_end __ewram_start
  __ewram_end __data_start __data_end __bss_start __bss_end __iheap_start __eheap_start
  __eheap_end end _end __iwram_overlay_start __ewram_overlay_start)
foreach(n 0 1 9) # the load symbols are there for the overlays a game names
  list(APPEND required __load_start_iwram${n} __load_stop_iwram${n}
    __load_start_ewram${n} __load_stop_ewram${n})
endforeach()
foreach(name ${required})
  if(NOT DEFINED devkit_sym_${name})
    message(FATAL_ERROR "main.elf has no symbol ${name}")
  endif()
endforeach()

function(expect what got want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${what}: expected ${want}, got ${got}")
  endif()
endfunction()
function(expect_in name low high) # low <= name < high, all hex
  math(EXPR value "0x${devkit_sym_${name}}")
  math(EXPR low "${low}")
  math(EXPR high "${high}")
  if(value LESS low OR NOT value LESS high)
    message(FATAL_ERROR "${name} = 0x${devkit_sym_${name}} is not in [${low}, ${high})")
  endif()
endfunction()

file(SIZE ${FOLDER}/main.gba size)
math(EXPR rom_end "0x08000000 + ${size}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" rom_end ${rom_end})
expect("__rom_end (the end of main.gba)" ${devkit_sym___rom_end} 0${rom_end})
expect("__rom_end__" ${devkit_sym___rom_end__} 0${rom_end})
expect("__text_start" ${devkit_sym___text_start} 08000000)
expect("__iwram_start" ${devkit_sym___iwram_start} 03000000)
expect("__ewram_start" ${devkit_sym___ewram_start} 02000000)
expect("__eheap_end" ${devkit_sym___eheap_end} 02040000)
expect("end" ${devkit_sym_end} ${devkit_sym___eheap_start})
expect("_end" ${devkit_sym__end} ${devkit_sym___eheap_start})
expect("the two IWRAM overlays' address" ${devkit_sym_overlay_a} ${devkit_sym_overlay_b})
expect("the IWRAM overlays' start" ${devkit_sym_overlay_a} ${devkit_sym___iwram_overlay_start})
expect("the two EWRAM overlays' address" ${devkit_sym_words_a} ${devkit_sym_words_b})
expect("the EWRAM overlays' start" ${devkit_sym_words_a} ${devkit_sym___ewram_overlay_start})
expect("the first IWRAM overlay's image ends where the second's starts"
  ${devkit_sym___load_stop_iwram0} ${devkit_sym___load_start_iwram1})
expect_in(__load_start_iwram0 0x08000000 0x${devkit_sym___rom_end})
expect_in(__load_start_ewram1 0x08000000 0x${devkit_sym___rom_end})
expect_in(fast_square 0x${devkit_sym___iwram_start} 0x${devkit_sym___iwram_end})
expect_in(in_iwram 0x${devkit_sym___iwram_start} 0x${devkit_sym___iwram_end})
expect_in(in_ewram 0x${devkit_sym___ewram_start} 0x${devkit_sym___ewram_end})
expect_in(main 0x08000000 0x${devkit_sym___rom_end})
expect_in(__data_end 0x${devkit_sym___data_start} 0x03008000)
expect_in(__iheap_start 0x${devkit_sym___bss_end} 0x03008000)
expect_in(__eheap_start 0x${devkit_sym___ewram_end} 0x02040000)

# Every padding the linker put in ROM (the map's *fill* lines) reads 0xFF in
# the image; the 256-byte aligned table makes sure there is a large one.
file(STRINGS ${FOLDER}/main.map fills REGEX "^ \\*fill\\* +0x0*8[0-9a-f]+ +0x[0-9a-f]+")
set(largest 0)
foreach(fill ${fills})
  string(REGEX MATCH "0x0*8([0-9a-f]+) +0x([0-9a-f]+)" _ "${fill}")
  math(EXPR offset "0x${CMAKE_MATCH_1}")
  math(EXPR length "0x${CMAKE_MATCH_2}")
  file(READ ${FOLDER}/main.gba bytes OFFSET ${offset} LIMIT ${length} HEX)
  string(REGEX REPLACE "ff" "" rest "${bytes}")
  if(NOT rest STREQUAL "")
    message(FATAL_ERROR "the gap of ${length} bytes at ${offset} in main.gba is not all 0xFF: ${bytes}")
  endif()
  if(length GREATER largest)
    set(largest ${length})
  endif()
endforeach()
if(largest LESS 16)
  message(FATAL_ERROR "no gap of 16 bytes or more in main.gba's map: ${fills}")
endif()

devkit_boot(${FOLDER})
