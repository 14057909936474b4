# Compiles, links and stamps the fixture SOURCE with the drive C toolchain KIT,
# using the archive build's command lines, and boots it with BOOT: the
# fixture checks the start-up code and newlib from inside the cartridge.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
configure_file(${SOURCE} ${FOLDER}/main.c COPYONLY)
foreach(line
    "${KIT}/bin/gcc;-c;-O3;-ffast-math;-mthumb;-mthumb-interwork;main.c"
    "${KIT}/bin/gcc;-marm;-mthumb-interwork;-o;main.elf;main.o"
    "${KIT}/bin/objcopy;-O;binary;main.elf;main.gba"
    "${KIT}/tools/gbafix;main.gba;-tTVQ_Advance;-cTVQA;-v1")
  execute_process(COMMAND ${line} WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${line}")
  endif()
endforeach()
execute_process(COMMAND ${BOOT} devkit ${FOLDER}/main.gba RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the start-up checks failed in ${FOLDER}/main.gba")
endif()
