# vornakit_install_strip(FOLDER...): folders under the install prefix whose
# programs an install(DIRECTORY) copied as they were. `cmake --install
# --strip` (and the package) strip each ELF file directly in them, as
# install(TARGETS) does for the targets; scripts and data stay as they are.
function(vornakit_install_strip)
  if(NOT CMAKE_STRIP)
    return()
  endif()
  foreach(folder ${ARGN})
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB files LIST_DIRECTORIES false \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/*\")
        foreach(file \${files})
          file(READ \"\${file}\" magic LIMIT 4 HEX)
          if(magic STREQUAL \"7f454c46\" AND NOT IS_SYMLINK \"\${file}\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${file}\" RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
              message(FATAL_ERROR \"cannot strip \${file}\")
            endif()
          endif()
        endforeach()
      endif()")
  endforeach()
endfunction()
