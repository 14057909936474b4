#!/bin/sh
# Measures the Windows build of vornakit (the archive build) under Wine
# against bench/wine-reference.bat, the same command lines run by Wine's
# cmd.exe one `cmd /c` each. Prints hyperfine's table and the ratio of the
# means. Needs no display; leaves nothing behind.
#
#   bench/wine.sh
#   BENCH_BUILD=build      a built tree with windows/bin/*.exe and the Wine
#                          suite's fixture tool (default: build)
#   BENCH_DIR=/dev/shm     where the prefix and the project go
#   BENCH_RUNS=10          measured runs of each
#
# The project: main.c, ee.dat, 20 files in lz/, and the Windows build's own
# gbfs.exe and padbin.exe in lz/tools. gcc, objcopy and gbafix on drive C are
# the Wine suite's fixture tool, installed by its setup.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
base=${BENCH_DIR:-/dev/shm}
[ -d "$base" ] || base=${TMPDIR:-/tmp}
runs=${BENCH_RUNS:-10}

die() { echo "bench/wine.sh: $*" >&2; exit 1; }
command -v hyperfine >/dev/null || die "hyperfine not found (apt-get install hyperfine)"
command -v python3 >/dev/null || die "python3 not found"
# The 64-bit loader itself: Debian's /usr/bin/wine script wants wine32.
loader= server=
for dir in /usr/lib/wine /usr/lib64/wine; do
  [ -z "$loader" ] && [ -x "$dir/wine64" ] && loader=$dir/wine64
  for name in wineserver64 wineserver; do
    [ -z "$server" ] && [ -x "$dir/$name" ] && server=$dir/$name
  done
done
[ -n "$loader" ] && [ -n "$server" ] || die "wine64 / wineserver not found (apt-get install wine wine64)"
exe=$build/windows/bin
fixture=$build/tests/wine/fixture_tool.exe
for file in "$exe/vornakit.exe" "$exe/gbfs.exe" "$exe/padbin.exe" "$fixture"; do
  [ -f "$file" ] || die "missing $file (build the tree first: cmake --build $build)"
done

work=$(mktemp -d "$base/vornakit-winebench.XXXXXX")
prefix=$work/prefix
suite="python3 $root/tests/wine/run_suite.py --loader $loader --server $server --prefix $prefix"

# What the Wine suite gives every run: this prefix, no debug channels, no
# Mono or Gecko installer, no window.
unset WAYLAND_DISPLAY WINEARCH WINESERVER
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
       DISPLAY= WINELOADER="$loader" PYTHONDONTWRITEBYTECODE=1

finish() {
  status=$?
  trap - EXIT INT TERM HUP
  [ -d "$prefix" ] && { timeout 60 "$server" -k >/dev/null 2>&1 || :; }
  $suite cleanup >/dev/null 2>&1 || :
  rm -rf "$work"
  exit $status
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

echo "== a new Wine prefix in $prefix (the first start is slow)"
$suite --fixture "$fixture" setup
# setup leaves a server that goes away 30 s after its last client; one that
# stays until the trap ends it keeps every run's start-up alike.
timeout 60 "$server" -k >/dev/null 2>&1 || :
timeout 60 "$server" -w
"$server" -p </dev/null >/dev/null 2>&1

drive=$prefix/drive_c
project=$drive/bench/project
python3 "$root/bench/mkfiles.py" "$project/lz" 20 2048 lz
mkdir -p "$project/lz/tools"
cp "$exe/gbfs.exe" "$exe/padbin.exe" "$project/lz/tools/"
echo 'int main(void) { return 0; }' > "$project/main.c"
printf 'EEPROM_V124' > "$project/ee.dat"
sed 's/$/\r/' "$root/bench/wine-reference.bat" > "$drive/bench/reference.bat"

# hyperfine -N splits its commands like a POSIX shell: the backslashes of
# the batch file's C: path need single quotes.
vornakit="$loader $exe/vornakit.exe"
batch="$loader cmd /c 'C:\\bench\\reference.bat'"

# One run of each first: the pause must return on end of file (not wait for
# a key), and both must leave the same files.
check() {
  name=$1 command=$2
  (cd "$project" && eval "timeout -k 10 120 $command" </dev/null >"$work/$name.out" 2>&1) || {
    status=$?
    cat "$work/$name.out" >&2
    [ $status = 124 ] && die "$name timed out (a pause waiting for a key?)"
    die "$name ended with status $status"
  }
  (cd "$project" && find . -type f ! -path './lz/*' | LC_ALL=C sort | xargs cksum) > "$work/$name.made"
}
echo "== one run of each, checked"
check vornakit.exe "$vornakit"
check "batch file" "$batch"
cmp -s "$work/vornakit.exe.made" "$work/batch file.made" || {
  diff "$work/vornakit.exe.made" "$work/batch file.made" >&2 || :
  die "vornakit.exe and the batch file left different files"
}
grep -q 'tvq\.gba$' "$work/vornakit.exe.made" || die "no tvq.gba was made"
echo "   both made the same files:"
sed 's/^/     /' "$work/vornakit.exe.made"

echo "== measuring ($runs runs each, 2 warm-ups); load: $(uptime | sed 's/.*load average/load average/')"
cd "$project"
hyperfine --style basic -N --warmup 2 --runs "$runs" \
  --export-json "$work/wine.json" --export-markdown "$work/wine.md" \
  -n vornakit.exe "$vornakit" -n "batch file" "$batch"
echo
cat "$work/wine.md"
echo
python3 - "$work/wine.json" <<'EOF'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["vornakit.exe"], r["batch file"]
ratio = a["mean"] / b["mean"]
spread = ratio * ((a["stddev"] / a["mean"]) ** 2 + (b["stddev"] / b["mean"]) ** 2) ** 0.5
print("vornakit.exe / batch file: %.2fx +- %.2f (mean %.0f ms against %.0f ms)"
      % (ratio, spread, a["mean"] * 1e3, b["mean"] * 1e3))
# On a shared machine the load moves between the two series; the fastest
# runs are the ones it touched least.
for key in ("median", "min"):
    print("  by the %s: %.2fx (%.0f ms against %.0f ms)"
          % (key, a[key] / b[key], a[key] * 1e3, b[key] * 1e3))
EOF
echo "load afterwards: $(uptime | sed 's/.*load average/load average/')"
