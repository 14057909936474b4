cmake_minimum_required(VERSION 3.20)
# The smallest cartridge, a main that loops, pays for nothing it does not use:
# no exit machinery, no interrupt dispatcher, no constructor runner of the C
# library. Its header already carries the boot logo and 0x96 from the start-up
# object. Prints its size.
include(${CMAKE_CURRENT_LIST_DIR}/devkit.cmake)
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(WRITE ${FOLDER}/main.c "int main(void) { for (;;); }\n")
# The archive build's command lines.
devkit_run(${FOLDER} ${KIT}/bin/gcc -c -O3 -ffast-math -mthumb -mthumb-interwork main.c)
devkit_run(${FOLDER} ${KIT}/bin/gcc -marm -mthumb-interwork -o main.elf main.o)
devkit_run(${FOLDER} ${KIT}/bin/objcopy -O binary main.elf main.gba)
devkit_symbols(${FOLDER})
foreach(name exit atexit _exit __call_exitprocs __register_exitproc __cxa_atexit
    __libc_fini_array _fini __libc_init_array __gba_intr_dispatch malloc _sbrk)
  if(name IN_LIST devkit_symbols)
    message(FATAL_ERROR "the smallest cartridge links ${name}")
  endif()
endforeach()
execute_process(COMMAND ${BOOT} --logo ${FOLDER}/main.gba RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the start-up object's header lacks the logo or 0x96")
endif()
file(SIZE ${FOLDER}/main.gba size)
message(STATUS "the smallest cartridge: ${size} bytes")
