# A user's rebuilds in one project folder, through the compiler cache and the
# compile memo (in FOLDER/cache): unchanged, the same cartridge; after a
# header edit, the cartridge a build without any cache makes from the edited
# files, never the old one.
include(${CMAKE_CURRENT_LIST_DIR}/demo-build.cmake)
file(REMOVE_RECURSE ${FOLDER})
set(ENV{CCACHE_DIR} ${FOLDER}/cache)
unset(ENV{VORNAKIT_CCACHE})

# Same length, so only the contents tell the change.
function(edit folder)
  file(READ ${folder}/${HEADER} text)
  string(REPLACE "${FROM}" "${TO}" edited "${text}")
  if(edited STREQUAL text)
    message(FATAL_ERROR "${HEADER} holds no ${FROM}")
  endif()
  file(WRITE ${folder}/${HEADER} "${edited}")
endfunction()

demo_build(${FOLDER}/project)
file(COPY_FILE ${FOLDER}/project/tvq.gba ${FOLDER}/first.gba)
foreach(round 1 2)
  demo_run(${FOLDER}/project)
  expect_same_bytes(${FOLDER}/first.gba ${FOLDER}/project/tvq.gba
    "an unchanged rebuild (${round}) changed the cartridge")
endforeach()

edit(${FOLDER}/project)
demo_run(${FOLDER}/project)
set(ENV{VORNAKIT_CCACHE} 0)
demo_prepare(${FOLDER}/fresh)
edit(${FOLDER}/fresh)
demo_run(${FOLDER}/fresh)
expect_same_bytes(${FOLDER}/fresh/tvq.gba ${FOLDER}/project/tvq.gba
  "the rebuild after editing ${HEADER} differs from a clean build")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FOLDER}/first.gba ${FOLDER}/fresh/tvq.gba
  RESULT_VARIABLE differ)
if(NOT differ)
  message(FATAL_ERROR "editing ${HEADER} did not change the cartridge: the test shows nothing")
endif()
