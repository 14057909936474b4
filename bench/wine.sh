#!/bin/sh
# Measures the Windows build of vornakit (the archive build) under Wine
# against bench/wine-reference.bat, the same command lines run by Wine's
# cmd.exe one `cmd /c` each. Prints hyperfine's tables, one table of all
# rounds and the ratios. Needs no display; leaves nothing behind.
#
#   bench/wine.sh
#   BENCH_BUILD=build      a built tree with windows/bin/*.exe and the Wine
#                          suite's fixture tool (default: build)
#   BENCH_DIR=/dev/shm     where the prefix and the project go
#   BENCH_RUNS=10          measured runs of each
#   BENCH_ROUNDS=5         split into this many hyperfine calls, the order
#                          swapped each time (1: one plain hyperfine call)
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
rounds=${BENCH_ROUNDS:-5}

die() { echo "bench/wine.sh: $*" >&2; exit 1; }
case $runs$rounds in *[!0-9]*) die "BENCH_RUNS and BENCH_ROUNDS are counts" ;; esac
if [ "$runs" -lt 1 ] || [ "$rounds" -lt 1 ]; then
  die "BENCH_RUNS and BENCH_ROUNDS must be at least 1"
fi
command -v hyperfine >/dev/null || die "hyperfine not found (apt-get install hyperfine)"
command -v python3 >/dev/null || die "python3 not found"
# The 64-bit loader itself: Debian's /usr/bin/wine script wants wine32.
loader='' server=''
for dir in /usr/lib/wine /usr/lib64/wine; do
  [ -z "$loader" ] && [ -x "$dir/wine64" ] && loader=$dir/wine64
  for name in wineserver64 wineserver; do
    [ -z "$server" ] && [ -x "$dir/$name" ] && server=$dir/$name
  done
done
if [ -z "$loader" ] || [ -z "$server" ]; then
  die "wine64 / wineserver not found (apt-get install wine wine64)"
fi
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
       DISPLAY='' WINELOADER="$loader" PYTHONDONTWRITEBYTECODE=1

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
grep -q 'Press any key' "$work/vornakit.exe.out" || die "vornakit.exe ended without its pause"
echo "   both made the same files:"
sed 's/^/     /' "$work/vornakit.exe.made"

# hyperfine runs one series after the other; on a shared machine the load
# can change between them. Rounds of a few runs each, the order swapped
# every round, give both series the same weather.
per=$(( (runs + rounds - 1) / rounds ))
echo "== measuring: $rounds rounds of $per runs each, the order swapped each round"
cd "$project"
round=1
while [ "$round" -le "$rounds" ]; do
  warmup=0
  [ $round = 1 ] && warmup=2
  echo "-- round $round, $(uptime | sed 's/.*load average/load average/')"
  if [ $((round % 2)) = 1 ]; then
    set -- -n vornakit.exe "$vornakit" -n "batch file" "$batch"
  else
    set -- -n "batch file" "$batch" -n vornakit.exe "$vornakit"
  fi
  hyperfine --style basic -N --warmup $warmup --runs "$per" \
    --export-json "$work/round$round.json" "$@"
  round=$((round + 1))
done
echo "-- done, $(uptime | sed 's/.*load average/load average/')"
echo
python3 - "$work"/round*.json <<'EOF'
import json, statistics, sys
times = {}
for name in sys.argv[1:]:
    for result in json.load(open(name))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
a, b = times["vornakit.exe"], times["batch file"]
print("All rounds together:\n")
print("| Command | Runs | Mean [s] | Median [s] | Min [s] | Max [s] |")
print("|:---|---:|---:|---:|---:|---:|")
for name, t in (("vornakit.exe", a), ("batch file", b)):
    sd = statistics.stdev(t) if len(t) > 1 else 0.0
    print("| `%s` | %d | %.3f +- %.3f | %.3f | %.3f | %.3f |"
          % (name, len(t), statistics.mean(t), sd, statistics.median(t), min(t), max(t)))
print()
for what, f in (("mean", statistics.mean), ("median", statistics.median), ("fastest run", min)):
    print("vornakit.exe / batch file by the %s: %.2fx (%.0f ms against %.0f ms)"
          % (what, f(a) / f(b), f(a) * 1e3, f(b) * 1e3))
EOF
