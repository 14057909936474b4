# Builds the fixture SOURCES ('|'-separated) with drive C's toolchain KIT in
# FOLDER and boots it with BOOT; the fixture checks itself. ABSENT ('|'-
# separated) names symbols the link must not contain: what a game that does
# not use a convention must not pay for.
include(${CMAKE_CURRENT_LIST_DIR}/devkit.cmake)
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" absent "${ABSENT}")
devkit_build(${FOLDER} SOURCES ${sources})
devkit_symbols(${FOLDER})
foreach(name ${absent})
  if(name IN_LIST devkit_symbols)
    message(FATAL_ERROR "${FOLDER}/main.elf links ${name}")
  endif()
endforeach()
devkit_boot(${FOLDER})
