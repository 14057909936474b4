#!/usr/bin/env bash
# Builds the demo game with vornakit, as a user would: installs only what that
# needs (Debian, as root: compiler, CMake, Ninja, the ARM cross toolchain and
# newlib), builds the programs, our tools and drive C without the tests or
# the Windows build, prepares a fresh build-demo/demo/archive (main.c, ee.dat,
# lz/*.lz, lz/tools/gbfs and padbin) and runs vornakit there in this
# terminal, so you see its colours and answer its pause.
# VORNAKIT_BUILD_DIR picks another build folder (default: build-demo, so the
# full build of ./test.sh in build/ keeps its tests).
set -euo pipefail
cd "$(dirname "$0")"
build=${VORNAKIT_BUILD_DIR:-build-demo}

# A closed standard input would leave fd 0 free for whatever opens next;
# the pause must read end of file instead.
{ true <&0; } 2>/dev/null || exec </dev/null

# Without these nothing below can build: stop here, where install-deps has
# said what to run as root.
if ! scripts/install-deps.sh --main; then
  echo "demo.sh: stopped: the demo cannot be built without the packages above" >&2
  exit 1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVORNAKIT_TESTS=OFF -DVORNAKIT_WINDOWS=OFF
cmake --build "$build"
if [ ! -x "$build/lib/vornakit/drive_c/devkitadv/bin/gcc" ]; then
  echo "demo.sh: the GBA toolchain on drive C was not built: apt-get install --no-install-recommends gcc-arm-none-eabi libnewlib-arm-none-eabi" >&2
  exit 1
fi
cmake --build "$build" --target demo_archive

# Drive C is the one our build made, beside the program.
unset VORNAKIT_DRIVE_C
folder="$build/demo/archive"
status=0
(cd "$folder" && ../../bin/vornakit) || status=$?
# vornakit leaves its last colour in force, as the Windows original did.
if [ -t 1 ]; then printf '\033[0m'; fi
if [ "$status" -ne 0 ] || [ ! -f "$folder/tvq.gba" ]; then
  echo "demo.sh: vornakit did not make tvq.gba (status $status) in $folder" >&2
  exit 1
fi
echo "demo.sh: the cartridge is $PWD/$folder/tvq.gba ($(wc -c <"$folder/tvq.gba") bytes); open it in a GBA emulator, e.g. mgba-qt"
