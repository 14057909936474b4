#!/usr/bin/env bash
# Builds everything and runs every test suite. On Debian as root it first
# installs what is missing; elsewhere parts whose packages are missing are
# skipped with a warning (under CI they are an error).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh || echo "test.sh: going on without the missing packages" >&2
require=OFF
[ "${CI:-}" = true ] && require=ON
# Tests and the Windows build on, even in a build/ configured without them.
cmake -S . -B build -G Ninja -DVORNAKIT_REQUIRE_ALL="$require" -DVORNAKIT_TESTS=ON -DVORNAKIT_WINDOWS=ON
cmake --build build
ctest --test-dir build --output-on-failure --timeout 900 "$@"
