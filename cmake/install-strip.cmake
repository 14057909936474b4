# vornakit_install_strip(FILE...): files under the install prefix that an
# install(DIRECTORY) or install(PROGRAMS) copied as they were; `cmake --install
# --strip` (and the package) strip them like the targets.
function(vornakit_install_strip)
  if(NOT CMAKE_STRIP)
    return()
  endif()
  foreach(file ${ARGN})
    install(CODE "
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\")
      if(CMAKE_INSTALL_DO_STRIP AND EXISTS \"\${file}\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${file}\" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"cannot strip \${file}\")
        endif()
      endif()")
  endforeach()
endfunction()
