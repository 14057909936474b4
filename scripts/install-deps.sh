#!/usr/bin/env bash
# Installs, on Debian, the packages the build uses. Only what is missing is
# installed; nothing happens when all is there.
#
#   scripts/install-deps.sh          everything: the tests, the Windows build,
#                                    the fuzzers, benchmarks and packaging
#   scripts/install-deps.sh --main   only what the programs, drive C and the
#                                    demo cartridge need (demo.sh)
#   scripts/install-deps.sh --list   prints every package it would install,
#                                    one a line, and installs nothing
set -euo pipefail

main=(
  cmake ninja-build g++                         # the programs
  gcc-arm-none-eabi libnewlib-arm-none-eabi     # the toolchain on drive C
  ccache                                        # drive C's gcc uses it when there
  make                                          # drive C's make runs it
  libgmp-dev                                    # gmp.h, needed by the cross compiler's plugin headers (drive C's loop plugin)
)
rest=(
  python3                                       # the test driver
  dash                                          # a shell loop the reliability tests interrupt
  libgtest-dev libgmock-dev                     # unit tests
  g++-mingw-w64-x86-64                          # the Windows build
  libmgba-dev                                   # boot test of the demo cartridges
  wine wine64                                   # the Windows build, run for real
  clang libclang-rt-14-dev                      # fuzzers
  hyperfine                                     # benchmarks
  dpkg-dev                                      # the .deb's library dependencies (dpkg-shlibdeps)
  file                                          # cpack's .deb generator refuses to run without it
  lintian                                       # Debian's checker, run on the .deb in CI
  groff-base                                    # the man page check
)

case "${1:-}" in
  --main) packages=("${main[@]}") ;;
  "") packages=("${main[@]}" "${rest[@]}") ;;
  --list) printf '%s\n' "${main[@]}" "${rest[@]}"; exit 0 ;;
  *) echo "usage: install-deps.sh [--main | --list]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: run as root, or: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
