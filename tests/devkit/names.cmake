# A project kept as on a case-blind disk of that era (FIXTURE: names in other
# letter case, backslashes) built in FOLDER with drive C's KIT by the lines of
# its `steps` file:
#   TOOL ARGS...     drive C's bin/TOOL must succeed
#   ! TOOL ARGS...   it must fail
#   says WORDS...    the failure's messages hold each word
#   boot             main.gba boots with BOOT and passes its own checks
include(${CMAKE_CURRENT_LIST_DIR}/devkit.cmake)
file(REMOVE_RECURSE ${FOLDER})
file(COPY ${FIXTURE}/ DESTINATION ${FOLDER})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/fixtures/record.h DESTINATION ${FOLDER})
# No memo or cache: every step runs the tools themselves.
set(ENV{VORNAKIT_CCACHE} 0)

file(STRINGS ${FOLDER}/steps steps)
set(messages "")
foreach(step ${steps})
  separate_arguments(words UNIX_COMMAND "${step}")
  list(POP_FRONT words first)
  if(first STREQUAL "boot")
    devkit_boot(${FOLDER})
  elseif(first STREQUAL "says")
    foreach(word ${words})
      string(FIND "${messages}" "${word}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "the messages do not name ${word}:\n${messages}")
      endif()
    endforeach()
  elseif(first STREQUAL "!")
    list(POP_FRONT words tool)
    execute_process(COMMAND ${KIT}/bin/${tool} ${words} WORKING_DIRECTORY ${FOLDER}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE messages)
    if(status EQUAL 0)
      message(FATAL_ERROR "succeeded, should have failed: ${step}\n${out}${messages}")
    endif()
    message(STATUS "${step}: failed as it should:\n${messages}")
  else()
    devkit_run(${FOLDER} ${KIT}/bin/${first} ${words})
  endif()
endforeach()
