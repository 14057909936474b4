# Packages made by CPack from this build (`cpack` in the build folder, or
# `cmake --build build --target package`), written to build/packages:
# - a .deb of what `cmake --install` installs, under /usr: the programs, our
#   tools, drive C, the starting projects, the man pages;
# - a Windows .zip: the programs and tools as .exe from the Windows build,
#   with a README saying where each goes.
set(VORNAKIT_PACKAGE_MAINTAINER "Vornakit developers <dev@vornakit.invalid>" CACHE STRING
    "Who makes the .deb, as \"Name <address>\": its Maintainer field and changelog trailer")
set(CPACK_PACKAGE_NAME vornakit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vornakit)
set(CPACK_PACKAGE_CONTACT ${VORNAKIT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build helper for Game Boy Advance homebrew")
set(CPACK_PACKAGE_DESCRIPTION
  "vornakit and vornakit-multisource build a Game Boy Advance cartridge image\n\
from a game's project folder, running a DevKit Advance-style toolchain (over\n\
Debian's ARM cross compiler) with coloured stage reports. With gbafix, gbfs,\n\
padbin and gbalz, man pages and starting projects.")
# `cpack -B FOLDER` writes them elsewhere (the package tests do).
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Drive C's gcc is Debian's ARM cross compiler; newlib is its C library;
# drive C's make is Debian's. Only drive C's g++ needs the C++ library
# (422 MB), which newlib's package recommends: we only suggest it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gcc-arm-none-eabi, libnewlib-arm-none-eabi, make")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libstdc++-arm-none-eabi-newlib)
find_program(VORNAKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORNAKIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-dev, name what a dynamic build of ours links.
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_GENERATOR DEB)

# What Debian's policy asks of every package: a copyright file and, for a
# package made by its own authors (no Debian revision), changelog.gz. The
# overrides name the checker's tags that are right here, each with its reason.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^vornakit \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: its first entry is not for version ${PROJECT_VERSION}: ${latest}")
endif()
set(doc ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${doc}/changelog @ONLY)
if(VORNAKIT_GZIP)
  add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND ${VORNAKIT_GZIP} -9nkf ${doc}/changelog
    DEPENDS ${doc}/changelog
    VERBATIM)
  add_custom_target(vornakit_changelog ALL DEPENDS ${doc}/changelog.gz)
  install(FILES ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${doc}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides RENAME vornakit
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

if(DEFINED VORNAKIT_WINDOWS_DIR)
  set(windows_exes)
  foreach(program vornakit vornakit-multisource gbafix gbfs padbin gbalz)
    list(APPEND windows_exes ${VORNAKIT_WINDOWS_DIR}/bin/${program}.exe)
  endforeach()
  install(PROGRAMS ${windows_exes} DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  # Windows users read it in Notepad: CR LF.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-README.txt
                 ${PROJECT_BINARY_DIR}/windows-README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/windows-README.txt RENAME README.txt
          DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  # The starting projects too, with the Windows gbfs and padbin in lz\tools.
  if(TARGET vornakit_new_project)
    # Their READMEs in Windows words and CR LF, in place of the Linux ones.
    install(DIRECTORY ${VORNAKIT_LIB_DIR}/new-project DESTINATION .
            COMPONENT windows EXCLUDE_FROM_ALL PATTERN tools EXCLUDE PATTERN README EXCLUDE
            ${VORNAKIT_BUILD_LEFTOVERS})
    foreach(kind archive multisource)
      configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${kind}-README.txt
                     ${PROJECT_BINARY_DIR}/windows-${kind}-README.txt @ONLY NEWLINE_STYLE CRLF)
      install(FILES ${PROJECT_BINARY_DIR}/windows-${kind}-README.txt RENAME README.txt
              DESTINATION new-project/${kind} COMPONENT windows EXCLUDE_FROM_ALL)
    endforeach()
    install(PROGRAMS ${VORNAKIT_WINDOWS_DIR}/bin/gbfs.exe ${VORNAKIT_WINDOWS_DIR}/bin/padbin.exe
            DESTINATION new-project/archive/lz/tools COMPONENT windows EXCLUDE_FROM_ALL)
  endif()
  find_program(VORNAKIT_MINGW_STRIP NAMES x86_64-w64-mingw32-strip)
  if(VORNAKIT_MINGW_STRIP)
    install(CODE "
      foreach(exe vornakit vornakit-multisource gbafix gbfs padbin gbalz
                  new-project/archive/lz/tools/gbfs new-project/archive/lz/tools/padbin)
        set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${exe}.exe\")
        if(EXISTS \"\${file}\")
          execute_process(COMMAND \"${VORNAKIT_MINGW_STRIP}\" \"\${file}\" RESULT_VARIABLE status)
          if(NOT status EQUAL 0)
            message(FATAL_ERROR \"cannot strip \${file}\")
          endif()
        endif()
      endforeach()" COMPONENT windows EXCLUDE_FROM_ALL)
  endif()
  list(APPEND CPACK_GENERATOR ZIP)
endif()

# Each generator takes its own part of the install: the .deb the default
# component, the zip the Windows one.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-per-generator.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"ZIP\")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME vornakit-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_ARCHIVE_FILE_NAME vornakit-${PROJECT_VERSION}-windows-x86_64)
endif()
")
include(CPack)
