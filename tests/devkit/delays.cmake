# Times a delay loop form of fixtures/delays built with drive C's gcc KIT at
# LEVEL (-O1, ...) in MODE (thumb, arm), booted with BOOT in FOLDER. SAME and
# OTHER: the cycles a pass the old kit's code took, in hundredths, called in
# the same file and from another; 0 for a loop the old compiler deleted, -
# for no timing check (-O0, where the code must be what GCC makes of it).
# FORM and COUNT pick the loop; FLAGS ('|'-separated) are more compile
# options.
include(${CMAKE_CURRENT_LIST_DIR}/devkit.cmake)
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/fixtures/record.h ${FIXTURES}/main.c ${FIXTURES}/other.c
  ${FIXTURES}/forms.h DESTINATION ${FOLDER})
string(REPLACE "|" ";" flags "${FLAGS}")
set(options ${LEVEL} -m${MODE} -mthumb-interwork -DFORM=${FORM} -DCOUNT=${COUNT} ${flags})
foreach(source main other)
  devkit_run(${FOLDER} ${KIT}/bin/gcc -c ${options} ${source}.c)
endforeach()
devkit_run(${FOLDER} ${KIT}/bin/gcc -marm -mthumb-interwork -o main.elf main.o other.o)
devkit_run(${FOLDER} ${KIT}/bin/objcopy -O binary main.elf main.gba)

if(LEVEL STREQUAL "-O0")
  # Unchanged: the same code as the cross compiler's own.
  file(STRINGS ${KIT}/lib/toolchain tools REGEX "^gcc ")
  string(REGEX REPLACE "^gcc " "" cross ${tools})
  foreach(source main other)
    devkit_run(${FOLDER} ${cross} -c -mcpu=arm7tdmi -fcommon ${options} ${source}.c -o ${source}-own.o)
    foreach(object ${source} ${source}-own)
      devkit_run(${FOLDER} ${KIT}/bin/objcopy -O binary -j .text ${object}.o ${object}.text)
    endforeach()
    file(READ ${FOLDER}/${source}.text ours HEX)
    file(READ ${FOLDER}/${source}-own.text own HEX)
    if(NOT ours STREQUAL own OR ours STREQUAL "")
      message(FATAL_ERROR "${source}.c at -O0: drive C's code differs from the cross compiler's own")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${BOOT} ${FOLDER}/main.gba 600
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the delay fixture did not finish (a loop that never ends?):\n${out}${err}")
endif()
if(NOT out MATCHES "values: 0x([0-9a-f]+) 0x([0-9a-f]+) 0x([0-9a-f]+) 0x([0-9a-f]+) 0x([0-9a-f]+)")
  message(FATAL_ERROR "no values from the fixture: ${out}")
endif()
foreach(i 1 2 3 4 5)
  math(EXPR value${i} "0x${CMAKE_MATCH_${i}}")
endforeach()
set(failed "")
foreach(where same other)
  if(where STREQUAL "same")
    math(EXPR cycles "${value1} - ${value3}")
    set(expected ${SAME})
  else()
    math(EXPR cycles "${value2} - ${value4}")
    set(expected ${OTHER})
  endif()
  # Hundredths of a cycle a pass.
  math(EXPR got "${cycles} * 100 / ${value5}")
  message(STATUS "F${FORM} ${LEVEL} ${MODE} ${where} file: ${cycles} cycles, ${got}/100 a pass "
    "(old kit: ${expected}/100)")
  if(expected STREQUAL "-")
    continue()
  elseif(expected EQUAL 0)
    # Deleted: no more than an empty function.
    if(cycles GREATER 8)
      string(APPEND failed "${where} file: ${cycles} cycles, the old compiler deleted this loop\n")
    endif()
  endif()
  math(EXPR got4 "${got} * 4")
  math(EXPR low "${expected} * 3")
  math(EXPR high "${expected} * 5")
  if(expected GREATER 0 AND (got4 LESS low OR got4 GREATER high))
    string(APPEND failed "${where} file: ${got}/100 cycles a pass, not within 25% of ${expected}/100\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "F${FORM} ${LEVEL} ${MODE}:\n${failed}")
endif()
