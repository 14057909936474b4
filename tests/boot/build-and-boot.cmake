# A fresh copy of the demo DEMO in FOLDER, built by PROGRAM with no console
# input and drive C beside the program, then booted by BOOT.
include(${CMAKE_CURRENT_LIST_DIR}/demo-build.cmake)
demo_build(${FOLDER})
get_filename_component(kind ${DEMO} NAME)
set(assets)
if(EXISTS ${DEMO}/assets)
  set(assets ${DEMO}/assets)
endif()
execute_process(COMMAND ${BOOT} ${kind} ${FOLDER}/tvq.gba ${assets} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the boot test failed for ${FOLDER}/tvq.gba")
endif()

# The build appends ee.dat last: its save-type marker must end the cartridge.
file(SIZE ${FOLDER}/tvq.gba size)
file(SIZE ${DEMO}/ee.dat marker_size)
math(EXPR at "${size} - ${marker_size}")
file(READ ${FOLDER}/tvq.gba tail OFFSET ${at} HEX)
file(READ ${DEMO}/ee.dat marker HEX)
if(NOT tail STREQUAL marker OR NOT marker MATCHES "^454550524f4d5f56[0-9a-f]*$")
  message(FATAL_ERROR "${FOLDER}/tvq.gba does not end with ee.dat's EEPROM_V marker")
endif()
