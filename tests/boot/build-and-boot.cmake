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
