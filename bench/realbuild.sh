#!/bin/sh
# Real builds of both demos with drive C's toolchain: each program against a
# hand-written shell script (cold) and against make (one source edited), and
# an unchanged rebuild against a cold one. Prints hyperfine's tables and
# keeps the JSON in $BENCH_OUT (default: a temporary folder, removed).
#
#   bench/realbuild.sh            BENCH_BUILD=build-rel reuses a build folder
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${BENCH_RUNS:-10}
command -v hyperfine >/dev/null || { echo "bench: hyperfine not found (apt-get install hyperfine)" >&2; exit 1; }
command -v make >/dev/null || { echo "bench: make not found (apt-get install make)" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNAKIT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target vornakit vornakit-multisource vornakit_devkit demo_archive demo_multisource >/dev/null
bin=$build/bin
drive=$build/lib/vornakit/drive_c

work=$(mktemp -d "${TMPDIR:-/tmp}/vornakit-realbuild.XXXXXX")
out=${BENCH_OUT:-$work/json}
mkdir -p "$out"
trap 'rm -rf "$work"' EXIT INT TERM
export CCACHE_DIR="$work/ccache"
unset VORNAKIT_DRIVE_C

hf() {
  name=$1
  shift
  hyperfine --style basic -N --warmup 1 --runs "$runs" --export-json "$out/$name.json" "$@"
}

for demo in archive multisource; do
  if [ $demo = archive ]; then
    program=$bin/vornakit edited=main.c script=reference.sh
  else
    program=$bin/vornakit-multisource edited=music.c script=reference-multisource.sh
  fi
  ours=$work/$demo-ours ref=$work/$demo-ref
  cp -r "$build/demo/$demo" "$ours"
  cp -r "$build/demo/$demo" "$ref"
  edit="sh $root/bench/edit-source.sh"

  # Cold: an empty compiler cache; the script compiles without one.
  # hyperfine takes one --prepare for all commands or one per command.
  hf "$demo-cold" \
    -n "$demo: $(basename "$program"), cold cache" --prepare "rm -rf $CCACHE_DIR" \
      "env -C $ours $program" \
    -n "$demo: hand-written script" --prepare "true" \
      "env -C $ref VORNAKIT_CCACHE=0 sh $root/bench/$script $drive"

  # Unchanged: the same sources again, cache warm.
  hf "$demo-unchanged" \
    -n "$demo: $(basename "$program"), unchanged" --prepare "true" "env -C $ours $program" \
    -n "$demo: $(basename "$program"), cold cache" --prepare "rm -rf $CCACHE_DIR" \
      "env -C $ours $program"

  # One source edited: ours rebuilds everything through the cache, make
  # rebuilds what depends on the edit.
  make -s -C "$ref" -f "$root/bench/$demo.mk" C="$drive" >/dev/null
  hf "$demo-edit" \
    -n "$demo: $(basename "$program"), one source edited" --prepare "$edit $ours/$edited" \
      "env -C $ours $program" \
    -n "$demo: make, one source edited" --prepare "$edit $ref/$edited" \
      "make -s -C $ref -f $root/bench/$demo.mk C=$drive"
done
