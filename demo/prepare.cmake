# cmake -DSOURCE=demo/<name> -DFOLDER=<dir> -DGBALZ=.. -DGBFS=.. -DPADBIN=.. -P prepare.cmake
# Makes FOLDER a fresh copy of a demo project: its sources and ee.dat, and, for
# a project with assets/, each assets/X.bin packed to lz/X.lz with gbalz and
# our gbfs and padbin in lz/tools, where the archive build calls them.
foreach(variable SOURCE FOLDER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "prepare.cmake: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(GLOB files LIST_DIRECTORIES false ${SOURCE}/*)
file(COPY ${files} DESTINATION ${FOLDER})

file(GLOB assets ${SOURCE}/assets/*.bin)
if(assets)
  foreach(tool GBALZ GBFS PADBIN)
    if(NOT EXISTS "${${tool}}")
      message(FATAL_ERROR "prepare.cmake: ${tool} is not a file: ${${tool}}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${FOLDER}/lz/tools)
  foreach(asset ${assets})
    get_filename_component(stem ${asset} NAME_WE)
    execute_process(COMMAND ${GBALZ} ${asset} ${FOLDER}/lz/${stem}.lz RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "prepare.cmake: gbalz failed (${status}): ${asset}")
    endif()
  endforeach()
  file(COPY ${GBFS} ${PADBIN} DESTINATION ${FOLDER}/lz/tools)
endif()
