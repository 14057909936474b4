cmake_minimum_required(VERSION 3.20)
# A project with its own crt0.s (assembled by drive C's as) and linker script
# links with one of the ways projects of that era said so (LINK, '|'-
# separated): our start-up object may not enter the link, nor our linker
# script when the project names its own (SCRIPT own); with start-up code alone
# (SCRIPT ours) the link keeps our script's GBA layout, as the old kit's ld
# had it built in. BOOT_IT: the result also boots. CONTROL: a plain link,
# which must hold ours (so the check can tell).
include(${CMAKE_CURRENT_LIST_DIR}/devkit.cmake)
string(REPLACE "|" ";" link "${LINK}")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(COPY ${OWN}/crt0.s ${OWN}/own.ld ${OWN}/main.c DESTINATION ${FOLDER})
file(COPY ${OWN}/../record.h DESTINATION ${FOLDER}/..)
devkit_run(${FOLDER} ${KIT}/bin/as crt0.s -o crt0.o)
devkit_run(${FOLDER} ${KIT}/bin/gcc -c -O2 -mthumb -mthumb-interwork main.c)
if(CONTROL)
  devkit_run(${FOLDER} ${KIT}/bin/gcc -marm -mthumb-interwork -o main.elf main.o -Wl,-Map,main.map)
else()
  devkit_run(${FOLDER} ${KIT}/bin/gcc -marm -mthumb-interwork ${link} -o main.elf crt0.o main.o
    -Wl,-Map,main.map)
endif()
# Our start-up object shows in the map; our script by the symbols only it
# defines.
file(READ ${FOLDER}/main.map map)
string(FIND "${map}" "gba-crt0.o" crt0_at)
devkit_symbols(${FOLDER})
set(script_symbol FALSE)
if(DEFINED devkit_sym___rom_end__ OR DEFINED devkit_sym___gba_intr_handler)
  set(script_symbol TRUE)
endif()
if(CONTROL)
  if(crt0_at EQUAL -1 OR NOT script_symbol)
    message(FATAL_ERROR "a plain link does not show our start-up object and script")
  endif()
  return()
endif()
if(NOT crt0_at EQUAL -1)
  message(FATAL_ERROR "our start-up object is in the link (main.map)")
endif()
if(SCRIPT STREQUAL "ours")
  if(NOT script_symbol)
    message(FATAL_ERROR "our linker script is not in the link (no __rom_end__ nor __gba_intr_handler)")
  endif()
elseif(script_symbol)
  message(FATAL_ERROR "our linker script is in the link (__rom_end__ or __gba_intr_handler in main.elf)")
endif()
if(BOOT_IT)
  if(NOT devkit_sym__start STREQUAL "08000000" OR NOT devkit_sym_own_start_up MATCHES "^080000c0$")
    message(FATAL_ERROR "_start is not the project's own at 0x08000000")
  endif()
  devkit_run(${FOLDER} ${KIT}/bin/objcopy -O binary main.elf main.gba)
  devkit_boot(${FOLDER})
endif()
