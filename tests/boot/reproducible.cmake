# Builds the demo DEMO twice, in FOLDER/one and FOLDER/second-build (different
# paths), and requires byte-identical cartridges.
include(${CMAKE_CURRENT_LIST_DIR}/demo-build.cmake)
demo_build(${FOLDER}/one)
demo_build(${FOLDER}/second-build)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${FOLDER}/one/tvq.gba ${FOLDER}/second-build/tvq.gba
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "two builds gave different cartridges: ${FOLDER}/one/tvq.gba ${FOLDER}/second-build/tvq.gba")
endif()
