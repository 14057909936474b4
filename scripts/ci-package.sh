#!/usr/bin/env bash
# CI, after ./test.sh: the packages, as users get them. From the build in
# BUILD (default: build), CPack makes the .deb and the Windows zip; Debian's
# lintian checks the .deb (an error fails, overrides are shown); the .deb
# is installed with dpkg, each starting project is built with the installed
# programs in a folder outside the checkout and its cartridge checked, and the
# package is removed again (also when a step fails). Then the zip is unpacked
# into a fresh Wine prefix and the archive build runs there over the Wine
# suite's fixture toolchain. Debian, as root; the .deb must not be installed
# already, since this script removes it at the end.
#
#   scripts/ci-package.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(cd "${1:-build}" && pwd)
TIMEFORMAT='%Rs'

passed=0
current=
installed=no
work=$(mktemp -d "${TMPDIR:-/tmp}/vornakit-package.XXXXXX")

finish() {
  local status=$?
  if [ "$installed" = yes ]; then
    dpkg -r vornakit >/dev/null || echo "ci-package: dpkg -r vornakit failed" >&2
  fi
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    echo "ci-package: FAILED: ${current:-before the first step}" >&2
    echo "ci-package: $passed passed, 1 failed"
  else
    echo "ci-package: $passed passed, 0 failed"
  fi
}
trap finish EXIT

# step NAME COMMAND...: one check. Not run as a condition, so that set -e
# holds inside it: the first command that fails ends the script.
step() {
  current=$1
  shift
  echo "== ci-package: $current"
  "$@"
  passed=$((passed + 1))
}

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

make_packages() {
  cmake --build "$build"
  rm -rf "$build/packages"
  (cd "$build" && cpack)
  deb=$(echo "$build"/packages/vornakit_*.deb)
  zip=$(echo "$build"/packages/vornakit-*-windows-x86_64.zip)
  if [ ! -f "$deb" ] || [ ! -f "$zip" ]; then
    echo "no .deb or no zip in $build/packages" >&2
    return 1
  fi
}

# The zip: every README.txt in CR LF for Notepad, no Linux README beside
# them, and no vornakit-cmd (a program for POSIX systems only).
check_zip() {
  mkdir "$work/zip-contents"
  (cd "$work/zip-contents" && cmake -E tar xf "$zip")
  local unpacked file
  unpacked=$(echo "$work"/zip-contents/vornakit-*-windows-x86_64)
  if [ -n "$(find "$unpacked" -iname 'vornakit-cmd*' -o -name README)" ]; then
    echo "the zip holds vornakit-cmd or a README without .txt" >&2
    return 1
  fi
  for file in "$unpacked"/README.txt "$unpacked"/new-project/{archive,multisource}/README.txt; do
    [ -f "$file" ] || { echo "not in the zip: ${file#"$unpacked"/}" >&2; return 1; }
    if grep -qv $'\r$' "$file"; then
      echo "not CR LF: ${file#"$unpacked"/}" >&2
      return 1
    fi
  done
}

install_deb() {
  if dpkg-query -W -f='${Status}' vornakit 2>/dev/null | grep -q 'install ok installed'; then
    echo "vornakit is installed on this machine already; this check would remove it" >&2
    return 1
  fi
  # Removed at the end even if dpkg -i fails half way.
  installed=yes
  local took
  took=$( { time dpkg -i "$deb" >"$work/dpkg.log" 2>&1; } 2>&1 ) || { cat "$work/dpkg.log" >&2; return 1; }
  echo "dpkg -i took $took"
  local file
  for file in /usr/bin/{vornakit,vornakit-multisource,vornakit-cmd,gbafix,gbfs,padbin,gbalz} \
              /usr/lib/vornakit/drive_c/devkitadv/{bin/gcc,bin/objcopy,tools/gbafix} \
              /usr/lib/vornakit/new-project/archive/lz/tools/{gbfs,padbin}; do
    [ -x "$file" ] || { echo "not installed: $file" >&2; return 1; }
  done
  # Installed programs, drive C's included, carry no symbol table or debug sections.
  for file in /usr/lib/vornakit/drive_c/devkitadv/{bin,tools}/* \
              /usr/lib/vornakit/new-project/archive/lz/tools/* \
              $(dpkg -L vornakit | grep '^/usr/bin/'); do
    [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
    if readelf -S "$file" | grep -qE '\.symtab|\.debug_'; then
      echo "not stripped: $file" >&2
      return 1
    fi
  done
  for file in $(dpkg -L vornakit | sed -n 's#^/usr/bin/##p'); do
    [ -f "/usr/share/man/man1/$file.1.gz" ] || { echo "no man page: $file.1.gz" >&2; return 1; }
  done
}

# Debian's checker: no error. What an override answers is shown (O:) too;
# lintian's own --fail-on would then count those as errors, so the E: lines
# decide.
check_deb() {
  lintian --fail-on none --show-overrides --tag-display-limit 0 "$deb" | tee "$work/lintian.log"
  if grep -q '^E: ' "$work/lintian.log"; then
    echo "lintian reports errors on $deb" >&2
    return 1
  fi
}

# build_project KIND PROGRAM: a copy of the installed starting project, built
# by the installed program with no terminal, then checked.
build_project() {
  local kind=$1 program=$2 game="$work/$1-game"
  cp -r "/usr/lib/vornakit/new-project/$kind" "$game"
  local status=0 took
  took=$( { time (cd "$game" && env -u VORNAKIT_DRIVE_C "$program" </dev/null >"$work/$kind.log" 2>&1); } 2>&1 ) ||
    status=$?
  echo "$program in $game: status $status, took $took"
  if [ "$status" -ne 0 ]; then
    cat "$work/$kind.log" >&2
    return 1
  fi
  check_cartridge "$game/tvq.gba" "$game/ee.dat" "$kind"
}

# check_cartridge IMAGE EE_DAT KIND: the header as gbafix stamps it (the boot
# logo by its CRC-16/MODBUS), ee.dat last, and for the archive build a GBFS
# archive on a 256-byte step that reaches exactly up to ee.dat.
check_cartridge() {
  python3 - "$@" <<'CHECK'
import struct, sys
image, ee, kind = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3]
problems = []
def expect(ok, what):
    if not ok:
        problems.append(what)
expect(len(image) > 0xC0 + len(ee), "shorter than a header and ee.dat")
expect(image[0xA0:0xAC] == b"TVQ_Advance\0", "title")
expect(image[0xAC:0xB0] == b"TVQA" and image[0xB2] == 0x96 and image[0xBC] == 1,
       "game code, fixed byte or version")
expect((sum(image[0xA0:0xBE]) + 0x19) % 256 == 0, "complement check")
def crc16_modbus(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc
expect(crc16_modbus(image[0x04:0xA0]) == 0xCF56, "boot logo")
expect(b"EEPROM_V" in ee and image.endswith(ee), "ee.dat with its save marker at the end")
if kind == "archive":
    magic = b"PinEightGBFS\r\n\x1a\n"
    at = next((i for i in range(256, len(image), 256) if image[i:i + 16] == magic), None)
    expect(at is not None, "a GBFS archive on a 256-byte step")
    if at is not None:
        length, _, count = struct.unpack_from("<IHH", image, at + 16)
        expect(at + length + len(ee) == len(image), "archive followed by ee.dat alone")
        names = [image[at + 32 + 32 * n:at + 56 + 32 * n].rstrip(b"\0") for n in range(count)]
        expect(b"backdrop.lz" in names, "backdrop.lz in the archive, which holds %r" % names)
for problem in problems:
    print("%s: wrong: %s" % (sys.argv[1], problem), file=sys.stderr)
sys.exit(1 if problems else 0)
CHECK
}

remove_deb() {
  dpkg -r vornakit >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; return 1; }
  installed=no
  if [ -e /usr/bin/vornakit ] || [ -e /usr/lib/vornakit ]; then
    echo "dpkg -r left /usr/bin/vornakit or /usr/lib/vornakit behind" >&2
    return 1
  fi
}

# The zip's vornakit.exe, gbfs.exe and padbin.exe in a Wine prefix whose
# C:\devkitadv holds the Wine suite's fixture gcc, objcopy and gbafix.
zip_under_wine() {
  local loader server fixture
  loader=$(cache_value VORNAKIT_WINE)
  server=$(cache_value VORNAKIT_WINESERVER)
  fixture="$build/tests/wine/fixture_tool.exe"
  if [ ! -x "$loader" ] || [ ! -x "$server" ] || [ ! -f "$fixture" ]; then
    echo "the Wine suite is not built in $build (wine, wineserver, fixture tool)" >&2
    return 1
  fi
  mkdir "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$zip")
  local unpacked
  unpacked=$(echo "$work"/zip/vornakit-*-windows-x86_64)
  # In the build tree, so that a failed case's folder (wine/failed/) stays.
  rm -rf "$build/tests/package/wine"
  local suite=(python3 "$source/tests/wine/run_suite.py" --loader "$loader" --server "$server"
               --prefix "$build/tests/package/wine/prefix" --fixture "$fixture")
  "${suite[@]}" setup
  local status=0
  "${suite[@]}" --exe-dir "$unpacked" --posix-bin "$build/bin" case archive.real_gbfs_and_padbin ||
    status=$?
  "${suite[@]}" cleanup || true
  return "$status"
}

step "make the .deb and the Windows zip" make_packages
step "lintian on the .deb" check_deb
step "the zip's contents" check_zip
step "dpkg -i the .deb" install_deb
step "build the archive starting project with /usr/bin/vornakit" build_project archive /usr/bin/vornakit
step "build the multi-source starting project with /usr/bin/vornakit-multisource" \
  build_project multisource /usr/bin/vornakit-multisource
step "dpkg -r vornakit" remove_deb
step "the zip's archive build under Wine" zip_under_wine
