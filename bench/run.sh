#!/bin/sh
# Measures vornakit against plain POSIX references with hyperfine, at the
# stated work (1x) and ten times that (10x); prints a table and writes
# bench/RESULTS.md. Times are reported, never judged.
#
#   bench/run.sh                 everything (a few minutes)
#   BENCH_BUILD=build-rel        reuse a configured build folder
#   BENCH_DIR=/tmp               where the files go (default /dev/shm: memory,
#                                so the numbers are the programs', not the disk's)
#   BENCH_RUNS=10                runs per measurement at 1x (10x takes fewer)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
base=${BENCH_DIR:-/dev/shm}
[ -d "$base" ] || base=${TMPDIR:-/tmp}
runs=${BENCH_RUNS:-10}
bigruns=$(( runs > 3 ? runs / 2 : 3 ))

command -v hyperfine >/dev/null || { echo "bench: hyperfine not found (apt-get install hyperfine)" >&2; exit 1; }

echo "== building (Release) in $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vornakit gbfs fixturetool reliability-interpret >/dev/null
bin=$build/bin
fixture=$build/tests/fixture/fixturetool
interp=$build/tests/reliability/reliability-interpret

work=$(mktemp -d "$base/vornakit-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
json=$work/json
mkdir -p "$json"

# hf NAME RUNS hyperfine-arguments...: one measurement, kept as JSON.
hf() {
  name=$1 n=$2
  shift 2
  hyperfine --style basic -N --warmup 2 --runs "$n" --export-json "$json/$name.json" "$@"
}

# --- whole run: vornakit vs the same steps as a shell script -------------
drive=$work/drive_c
for tool in devkitadv/bin/gcc devkitadv/bin/objcopy devkitadv/tools/gbafix; do
  mkdir -p "$drive/$(dirname $tool)"
  cp "$fixture" "$drive/$tool"
done
export VORNAKIT_DRIVE_C="$drive" FIXTURE_ROMSIZE=262144 FIXTURE_QUIET=1
for scale in 1 10; do
  project=$work/project$scale
  python3 "$root/bench/mkfiles.py" "$project/lz" $((20 * scale)) 16384 lz
  mkdir -p "$project/lz/tools"
  cp "$fixture" "$project/lz/tools/gbfs"
  cp "$fixture" "$project/lz/tools/padbin"
  echo 'int main(void) { return 0; }' > "$project/main.c"
  printf 'EEPROM_V124' > "$project/ee.dat"
  (cd "$project" && hf "run-${scale}x" $runs \
     -n vornakit "$bin/vornakit" \
     -n "sh script" "sh $root/bench/reference.sh $drive")
done
unset FIXTURE_ROMSIZE

# --- copy /b image+archive vs cat ----------------------------------------
for scale in 1 10; do
  dir=$work/copy$scale
  mkdir -p "$dir"
  head -c $((32 * scale))M /dev/urandom > "$dir/a"
  head -c $((8 * scale))M /dev/urandom > "$dir/b"
  n=$runs; [ $scale = 10 ] && n=$bigruns
  (cd "$dir" && hf "copy-${scale}x" $n \
     -n "copy /b" "$interp 'copy /b a+b c>nul'" \
     -n "cat" "sh -c 'cat a b > d'")
  rm -rf "$dir"
done

# --- gbfs packing vs cat of the same files ------------------------------
for scale in 1 10; do
  dir=$work/gbfs$scale
  python3 "$root/bench/mkfiles.py" "$dir/lz" $((2000 * scale)) 8388 lz
  n=$runs; [ $scale = 10 ] && n=$bigruns
  (cd "$dir" && hf "gbfs-${scale}x" $n \
     -n gbfs "$bin/gbfs out.gbfs lz/*.lz" \
     -n "cat" "sh -c 'cat lz/*.lz > out.cat'")
  rm -rf "$dir"
done

# --- del *.o vs find -delete and rm --------------------------------------
for scale in 1 10; do
  dir=$work/del$scale
  count=$((20000 * scale))
  make="python3 $root/bench/mkfiles.py $dir $count 0 o $((count / 10))"
  n=$runs; [ $scale = 10 ] && n=$bigruns
  $make
  set -- -n "del *.o" --prepare "$make" "$interp 'del *.o'" \
         -n "find -delete" --prepare "$make" "find . -maxdepth 1 -name *.o -type f -delete"
  # 200,000 names overflow an argument list: rm only at 1x.
  [ $scale = 1 ] && set -- "$@" -n "rm -f" --prepare "$make" "sh -c 'rm -f -- *.o'"
  (cd "$dir" && hf "del-${scale}x" $n "$@")
  rm -rf "$dir"
done

python3 "$root/bench/report.py" "$json" "$root/bench/RESULTS.md" "$base" "$build"
