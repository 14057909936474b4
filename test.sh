#!/usr/bin/env bash
# Builds everything and runs every test suite. On Debian as root it first
# installs what is missing; elsewhere it stops when a package the programs
# need is missing, and skips with a warning the parts whose other packages
# are missing (under CI they are an error).
set -euo pipefail
cd "$(dirname "$0")"

# What the programs need at all must be there; without the rest, the parts
# that need it are skipped.
if ! scripts/install-deps.sh --main; then
  echo "test.sh: stopped: nothing can be built without the packages above" >&2
  exit 1
fi
scripts/install-deps.sh || echo "test.sh: going on without the missing packages" >&2
require=OFF
[ "${CI:-}" = true ] && require=ON
# Tests and the Windows build on, even in a build/ configured without them.
cmake -S . -B build -G Ninja -DVORNAKIT_REQUIRE_ALL="$require" -DVORNAKIT_TESTS=ON -DVORNAKIT_WINDOWS=ON
cmake --build build
ctest --test-dir build --output-on-failure --timeout 900 "$@"
