# demo_prepare(FOLDER): a fresh copy of the demo DEMO in FOLDER.
function(demo_prepare folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${DEMO} -DFOLDER=${folder}
      -DGBALZ=${GBALZ} -DGBFS=${GBFS} -DPADBIN=${PADBIN} -P ${PREPARE}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not prepare ${folder}")
  endif()
endfunction()

# demo_run(FOLDER): runs PROGRAM in FOLDER, standard input empty, so the
# final pause reads end of file. VORNAKIT_DRIVE_C is dropped: the program
# must find drive C beside itself.
function(demo_run folder)
  unset(ENV{VORNAKIT_DRIVE_C})
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DFOLDER=${folder}
      -DINPUT=/dev/null -P ${RUN}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the build of ${folder} failed")
  endif()
endfunction()

# demo_build(FOLDER): both.
function(demo_build folder)
  demo_prepare(${folder})
  demo_run(${folder})
endfunction()

# expect_same_bytes(A B WHAT): fails the test unless files A and B are equal.
function(expect_same_bytes a b what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${what}: ${a} ${b}")
  endif()
endfunction()
