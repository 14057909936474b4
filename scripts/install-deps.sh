#!/usr/bin/env bash
# Installs, on Debian, every package the build, the demos and the tests use.
# Only what is missing is installed; nothing happens when all is there.
set -euo pipefail

packages=(
  cmake ninja-build g++ make python3            # the programs and the test driver
  libgtest-dev libgmock-dev                     # unit tests
  g++-mingw-w64-x86-64                          # the Windows build
  gcc-arm-none-eabi libnewlib-arm-none-eabi     # the toolchain on drive C
  libmgba-dev                                   # boot test of the demo cartridges
  wine wine64                                   # the Windows build, run for real
  clang libclang-rt-14-dev                      # fuzzers
  hyperfine                                     # benchmarks
)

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
