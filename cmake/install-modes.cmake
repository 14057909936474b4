# vornakit_install_modes(FOLDER...): folders under the install prefix that an
# install(DIRECTORY ... USE_SOURCE_PERMISSIONS) copied with the modes of the
# build tree, which follow the umask of whoever checked out and built (0664
# under umask 002). Installed files are never group- or world-writable;
# execute bits stay as they are.
function(vornakit_install_modes)
  foreach(folder ${ARGN})
    install(CODE "
      set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}\")
      execute_process(COMMAND chmod -R go-w \"\${folder}\" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"cannot set the modes in \${folder}\")
      endif()")
  endforeach()
endfunction()
