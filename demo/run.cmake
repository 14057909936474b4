# cmake -DPROGRAM=<vornakit or vornakit-multisource> -DFOLDER=<project> [-DINPUT=<file>] -P run.cmake
# Runs the program in the project folder (standard input: INPUT if given, else
# ours, so a terminal user answers the pause) and fails unless it made tvq.gba.
if(DEFINED INPUT)
  set(input INPUT_FILE ${INPUT})
endif()
execute_process(COMMAND ${PROGRAM} WORKING_DIRECTORY ${FOLDER} ${input} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "run.cmake: ${PROGRAM} ended with status ${status} in ${FOLDER}")
endif()
if(NOT EXISTS ${FOLDER}/tvq.gba)
  message(FATAL_ERROR "run.cmake: ${PROGRAM} made no tvq.gba in ${FOLDER}")
endif()
message(STATUS "Built ${FOLDER}/tvq.gba")
