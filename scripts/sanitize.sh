#!/bin/sh
# Builds the host programs, tools and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the test suites there; any report
# fails the run. Usage: scripts/sanitize.sh [BUILD_FOLDER] [ctest arguments]
# (default folder: build-asan). Left out: the Windows build and its Wine
# suite (mingw-w64 has no sanitizer runtime), and the fuzz suite (its
# targets are built with clang's own ASan and UBSan already, in the
# ordinary build).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-asan}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$(pwd)/$build ;; esac

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORNAKIT_TESTS=ON -DVORNAKIT_WINDOWS=OFF -DVORNAKIT_FUZZ=OFF \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$(nproc)"

# A finding ends the process with a failure, so the test that ran it fails.
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:exitcode=86"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E '^(fuzz|wine)\.' "$@"
