# A user's rebuilds in one project folder, through the compiler cache and the
# compile memo (in FOLDER/cache): unchanged, the same cartridge; after a
# header edit, the cartridge a build without any cache makes from the edited
# files, never the old one.
include(${CMAKE_CURRENT_LIST_DIR}/demo-build.cmake)
file(REMOVE_RECURSE ${FOLDER})
set(ENV{CCACHE_DIR} ${FOLDER}/cache)
unset(ENV{VORNAKIT_CCACHE})

function(rebuild folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DFOLDER=${folder}
      -DINPUT=/dev/null -P ${RUN}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the rebuild of ${folder} failed")
  endif()
endfunction()

# Same length, so only the contents tell the change.
function(edit folder)
  file(READ ${folder}/${HEADER} text)
  string(REPLACE "${FROM}" "${TO}" edited "${text}")
  if(edited STREQUAL text)
    message(FATAL_ERROR "${HEADER} holds no ${FROM}")
  endif()
  file(WRITE ${folder}/${HEADER} "${edited}")
endfunction()

function(expect_same a b what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${what}: ${a} and ${b} differ")
  endif()
endfunction()

demo_build(${FOLDER}/project)
file(COPY_FILE ${FOLDER}/project/tvq.gba ${FOLDER}/first.gba)
foreach(round 1 2)
  rebuild(${FOLDER}/project)
  expect_same(${FOLDER}/first.gba ${FOLDER}/project/tvq.gba "an unchanged rebuild (${round})")
endforeach()

edit(${FOLDER}/project)
rebuild(${FOLDER}/project)
set(ENV{VORNAKIT_CCACHE} 0)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${DEMO} -DFOLDER=${FOLDER}/fresh
    -DGBALZ=${GBALZ} -DGBFS=${GBFS} -DPADBIN=${PADBIN} -P ${PREPARE}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not prepare ${FOLDER}/fresh")
endif()
edit(${FOLDER}/fresh)
rebuild(${FOLDER}/fresh)
expect_same(${FOLDER}/fresh/tvq.gba ${FOLDER}/project/tvq.gba "the rebuild after editing ${HEADER}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FOLDER}/first.gba ${FOLDER}/fresh/tvq.gba
  RESULT_VARIABLE differ)
if(NOT differ)
  message(FATAL_ERROR "editing ${HEADER} did not change the cartridge: the test shows nothing")
endif()
