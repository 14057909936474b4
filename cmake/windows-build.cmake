# The Windows build of the same tree, cross-compiled with mingw-w64 into
# build/windows (bin/vornakit.exe, ...), as part of the ordinary build.
# -DVORNAKIT_WINDOWS=OFF leaves it out (demo.sh does: it needs no mingw).
if(NOT VORNAKIT_WINDOWS)
  return()
endif()
find_program(VORNAKIT_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(NOT VORNAKIT_MINGW_CXX)
  vornakit_skip("the Windows build" "x86_64-w64-mingw32-g++ not found (apt-get install g++-mingw-w64-x86-64)")
  return()
endif()
include(ExternalProject)
set(VORNAKIT_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
ExternalProject_Add(windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${VORNAKIT_WINDOWS_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DVORNAKIT_TESTS=OFF
    -DVORNAKIT_REQUIRE_ALL=${VORNAKIT_REQUIRE_ALL}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
