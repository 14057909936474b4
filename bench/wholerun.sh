#!/bin/sh
# A whole vornakit run with instant tools (the reliability fixture standing
# in for every tool), side by side with its floor (bench/floor.c: the same
# spawns, deletes and copies with plain system calls) and with dash running
# the same lines (bench/reference.sh). Prints hyperfine's table and the
# ratio to the floor; times are reported, never judged.
#
#   bench/wholerun.sh            (BENCH_BUILD=build-bench, BENCH_RUNS=200)
#   BENCH_DIR=/tmp               where the project goes (default /dev/shm)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
base=${BENCH_DIR:-/dev/shm}
[ -d "$base" ] || base=${TMPDIR:-/tmp}
runs=${BENCH_RUNS:-200}

command -v hyperfine >/dev/null || { echo "bench: hyperfine not found (apt-get install hyperfine)" >&2; exit 1; }
command -v dash >/dev/null || { echo "bench: dash not found" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vornakit fixturetool >/dev/null
fixture=$build/tests/fixture/fixturetool
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "== ${type:-RelWithDebInfo (the default)} build," \
     "$(cc --version | head -1), $(df -T "$base" | awk 'NR==2 {print $2}') in $base," \
     "load $(cut -d' ' -f1-3 /proc/loadavg)"

work=$(mktemp -d "$base/vornakit-wholerun.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
# Linked as the programs are: statically, so it has no loading to skip.
cc -O2 -static -o "$work/floor" "$root/bench/floor.c"

drive=$work/drive_c
for tool in devkitadv/bin/gcc devkitadv/bin/objcopy devkitadv/tools/gbafix; do
  mkdir -p "$drive/$(dirname $tool)"
  cp "$fixture" "$drive/$tool"
done
project=$work/project
python3 "$root/bench/mkfiles.py" "$project/lz" 20 16384 lz
mkdir -p "$project/lz/tools"
cp "$fixture" "$project/lz/tools/gbfs"
cp "$fixture" "$project/lz/tools/padbin"
echo 'int main(void) { return 0; }' > "$project/main.c"
printf 'EEPROM_V124' > "$project/ee.dat"
export VORNAKIT_DRIVE_C="$drive" FIXTURE_ROMSIZE=262144 FIXTURE_QUIET=1

cd "$project"
# Each leaves the same tvq.gba: the floor is a fair reference.
"$build/bin/vornakit" </dev/null >/dev/null 2>&1; cp tvq.gba "$work/by-vornakit"
"$work/floor" "$drive" </dev/null >/dev/null 2>&1
cmp -s tvq.gba "$work/by-vornakit" || echo "bench: the floor made another tvq.gba" >&2

hyperfine --style basic -N --warmup 5 --runs "$runs" --export-json "$work/run.json" \
  -n vornakit "$build/bin/vornakit" \
  -n floor "$work/floor $drive" \
  -n "dash script" "dash $root/bench/reference.sh $drive"
if [ -x /usr/bin/time ]; then
  # Page faults of one run, the tools' included (the same tools for all).
  faults() {
    name=$1
    shift
    /usr/bin/time -f "%R" "$@" </dev/null >/dev/null 2>"$work/time" || true
    echo "$name: $(tail -1 "$work/time") page faults"
  }
  faults vornakit "$build/bin/vornakit"
  faults floor "$work/floor" "$drive"
  faults "dash script" dash "$root/bench/reference.sh" "$drive"
fi
python3 - "$work/run.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
floor = results["floor"]
for name, r in results.items():
    print("%-12s mean %7.3f ms  min %7.3f ms  %.2fx the floor (min %.2fx)" % (
        name, r["mean"] * 1e3, r["min"] * 1e3, r["mean"] / floor["mean"], r["min"] / floor["min"]))
PY
