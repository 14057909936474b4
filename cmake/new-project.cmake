# The starting projects of share/new-project, made ready to build in
# build/lib/vornakit/new-project: the archive project gets lz/*.lz packed
# from its assets/ by gbalz, and our gbfs and padbin in lz/tools. Installed to
# <prefix>/lib/vornakit/new-project (lib/, for those two programs), to be
# copied and built.
foreach(tool gbalz gbfs padbin)
  if(NOT TARGET ${tool})
    vornakit_skip("the starting projects" "the ${tool} target is not part of this build")
    return()
  endif()
endforeach()

set(source ${PROJECT_SOURCE_DIR}/share/new-project)
set(ready ${VORNAKIT_LIB_DIR}/new-project)
file(GLOB_RECURSE files RELATIVE ${source} CONFIGURE_DEPENDS ${source}/*)
set(outputs)
foreach(file ${files})
  add_custom_command(OUTPUT ${ready}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${source}/${file} ${ready}/${file}
    DEPENDS ${source}/${file}
    VERBATIM)
  list(APPEND outputs ${ready}/${file})
  if(file MATCHES "^archive/assets/(.*)\\.bin$")
    set(packed ${ready}/archive/lz/${CMAKE_MATCH_1}.lz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ready}/archive/lz
      COMMAND gbalz ${source}/${file} ${packed}
      DEPENDS gbalz ${source}/${file}
      VERBATIM)
    list(APPEND outputs ${packed})
  endif()
endforeach()
foreach(tool gbfs padbin)
  set(copy ${ready}/archive/lz/tools/${tool})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${tool}> ${copy}
    DEPENDS ${tool} $<TARGET_FILE:${tool}>
    VERBATIM)
  list(APPEND outputs ${copy})
endforeach()
add_custom_target(vornakit_new_project ALL DEPENDS ${outputs})

# What a build run inside the build tree's copy would leave stays out.
set(VORNAKIT_BUILD_LEFTOVERS
  PATTERN *.gba EXCLUDE PATTERN *.o EXCLUDE PATTERN *.elf EXCLUDE
  PATTERN *.sav EXCLUDE PATTERN *.gbfs EXCLUDE)
install(DIRECTORY ${ready} DESTINATION ${VORNAKIT_INSTALL_LIB_DIR} USE_SOURCE_PERMISSIONS
        ${VORNAKIT_BUILD_LEFTOVERS})
vornakit_install_strip(${VORNAKIT_INSTALL_LIB_DIR}/new-project/archive/lz/tools)
vornakit_install_modes(${VORNAKIT_INSTALL_LIB_DIR}/new-project)
