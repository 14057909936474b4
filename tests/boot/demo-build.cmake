# demo_build(FOLDER): prepares a fresh copy of the demo DEMO in FOLDER and runs
# PROGRAM there, standard input empty, so the final pause reads end of file.
# VORNAKIT_DRIVE_C is dropped: the program must find drive C beside itself.
function(demo_build folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${DEMO} -DFOLDER=${folder}
      -DGBALZ=${GBALZ} -DGBFS=${GBFS} -DPADBIN=${PADBIN} -P ${PREPARE}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not prepare ${folder}")
  endif()
  unset(ENV{VORNAKIT_DRIVE_C})
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DFOLDER=${folder}
      -DINPUT=/dev/null -P ${RUN}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the build of ${folder} failed")
  endif()
endfunction()
