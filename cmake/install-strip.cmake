# vornakit_install_strip(FOLDER...): folders under the install prefix whose
# programs an install(DIRECTORY) copied as they were. `cmake --install
# --strip` (and the package) strip each ELF program and shared library
# directly in them, as install(TARGETS) does for the targets; scripts, data
# and object files (the ARM ones of drive C) stay as they are.
function(vornakit_install_strip)
  if(NOT CMAKE_STRIP)
    return()
  endif()
  foreach(folder ${ARGN})
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB files LIST_DIRECTORIES false \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/*\")
        foreach(file \${files})
          # The ELF magic, then e_type (little-endian) at byte 16: 2 a
          # program, 3 a shared library or position-independent program.
          file(READ \"\${file}\" header LIMIT 18 HEX)
          if(header MATCHES \"^7f454c46.*0[23]00\$\" AND NOT IS_SYMLINK \"\${file}\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${file}\" RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
              message(FATAL_ERROR \"cannot strip \${file}\")
            endif()
          endif()
        endforeach()
      endif()")
  endforeach()
endfunction()
