# vornakit_install_relative_links(FOLDER...): folders under the install
# prefix holding symbolic links to absolute paths (drive C's old-kit names
# for Debian's ARM libraries). Installed, each leads to the same file by a
# relative path, worked out from where it will finally be (without DESTDIR),
# as Debian's policy asks of links within one top-level folder.
function(vornakit_install_relative_links)
  foreach(folder ${ARGN})
    install(CODE "
      cmake_policy(SET CMP0009 NEW) # a link to a folder is listed, not followed
      set(installed \"\${CMAKE_INSTALL_PREFIX}/${folder}\")
      file(GLOB_RECURSE links LIST_DIRECTORIES false RELATIVE \"\$ENV{DESTDIR}\${installed}\"
           \"\$ENV{DESTDIR}\${installed}/*\")
      foreach(link \${links})
        set(path \"\$ENV{DESTDIR}\${installed}/\${link}\")
        if(NOT IS_SYMLINK \"\${path}\")
          continue()
        endif()
        file(READ_SYMLINK \"\${path}\" target)
        if(IS_ABSOLUTE \"\${target}\")
          get_filename_component(from \"\${installed}/\${link}\" DIRECTORY)
          file(RELATIVE_PATH relative \"\${from}\" \"\${target}\")
          file(REMOVE \"\${path}\")
          file(CREATE_LINK \"\${relative}\" \"\${path}\" SYMBOLIC)
        endif()
      endforeach()")
  endforeach()
endfunction()
