cmake_minimum_required(VERSION 3.20)
# A game with neither main nor AgbMain must not link into an image that
# jumps to address 0: the link fails and says why.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(WRITE ${FOLDER}/game.c "int update(void) { return 1; }\n")
execute_process(COMMAND ${KIT}/bin/gcc -c game.c WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "game.c did not compile")
endif()
execute_process(COMMAND ${KIT}/bin/gcc -o main.elf game.o WORKING_DIRECTORY ${FOLDER}
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "neither main nor AgbMain")
  message(FATAL_ERROR "linking a game without an entry: status ${status}, said: ${err}")
endif()
