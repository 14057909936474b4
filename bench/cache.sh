#!/bin/sh
# Drive C's compiles through ccache, side by side in one run (hyperfine):
#   hit      a ccache hit through drive C's gcc against ccache run alone on
#            the same compile (a small and a header-heavy source, in a plain
#            folder and beside 5,000 files)
#   crowd    a compile beside 5,000 files against the same compile in a
#            plain folder, cache off
#   make     make -j8 over 200 files, objects removed, cache warm: drive C's
#            make and gcc against Debian's make with ccache alone
#   demo     the multi-source demo rebuilt after one edit against make; an
#            unchanged rebuild against a cold one
#   gbagi    GBAGI of ../shared/era-corpus rebuilt by its make.bat through
#            vornakit-cmd after one edit, against make's incremental rebuild
#            of the same lines (bench/gbagi.mk)
# Each pair runs BENCH_ROUNDS times, the order swapped each round; the
# medians of all runs are printed, with the ratio ours / reference.
#
#   bench/cache.sh [hit crowd make demo gbagi]   BENCH_BUILD=build-bench
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${BENCH_RUNS:-10}
rounds=${BENCH_ROUNDS:-3}
base=${BENCH_DIR:-/tmp}
only=${*:-hit crowd make demo gbagi}
command -v hyperfine >/dev/null || { echo "bench: hyperfine not found (apt-get install hyperfine)" >&2; exit 1; }
command -v ccache >/dev/null || { echo "bench: ccache not found (apt-get install ccache)" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNAKIT_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "${BENCH_JOBS:-2}" --target vornakit-multisource vornakit-cmd vornakit_devkit demo_multisource >/dev/null
kit=$build/lib/vornakit/drive_c/devkitadv
cross=$(sed -n 's/^gcc //p' "$kit/lib/toolchain")
work=$(mktemp -d "$base/vornakit-cache-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export CCACHE_DIR="$work/ccache" CCACHE_DEPEND=1
unset VORNAKIT_CCACHE CCACHE_DISABLE CCACHE_RECACHE VORNAKIT_DRIVE_C
echo "== $(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) CPUs, $(df -T "$base" | awk 'NR==2 {print $2}') in $base," \
     "load $(cut -d' ' -f1-3 /proc/loadavg), $(ccache --version | head -1)"

# What drive C's gcc adds to a compile line: the same for ccache alone.
added="-mcpu=arm7tdmi -B$kit/bin/../lib/ -specs=$kit/bin/../lib/gba.specs -isystem$kit/bin/../include -fcommon"
for plugin in "$kit"/lib/*.so; do
  case $plugin in */libvornakit-names.so) ;; *) added="$added -fplugin=$kit/bin/../lib/$(basename "$plugin")" ;; esac
done

# pair NAME OURS-NAME OURS-COMMAND OURS-PREPARE REF-NAME REF-COMMAND REF-PREPARE [HYPERFINE-OPTIONS]
pair() {
  name=$1 on=$2 oc=$3 op=$4 rn=$5 rc=$6 rp=$7
  shift 7
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
      hyperfine --style none -N --warmup 2 --runs "$runs" --export-json "$work/$name.$round.json" "$@" \
        -n "$on" --prepare "$op" "$oc" -n "$rn" --prepare "$rp" "$rc" >/dev/null
    else
      hyperfine --style none -N --warmup 2 --runs "$runs" --export-json "$work/$name.$round.json" "$@" \
        -n "$rn" --prepare "$rp" "$rc" -n "$on" --prepare "$op" "$oc" >/dev/null
    fi
  done
  python3 - "$work" "$name" "$on" "$rn" <<'EOF'
import glob, json, statistics, sys
work, name, ours, ref = sys.argv[1:]
times = {ours: [], ref: []}
# CPU time (user + system, the children's included) per round: hyperfine
# gives its mean. On a loaded machine it moves less than the wall clock.
cpu = {ours: [], ref: []}
for path in glob.glob(f"{work}/{name}.*.json"):
    for result in json.load(open(path))["results"]:
        times[result["command"]] += result["times"]
        cpu[result["command"]].append(result["user"] + result["system"])
a, b = (statistics.median(times[k]) * 1000 for k in (ours, ref))
c, d = (statistics.median(cpu[k]) * 1000 for k in (ours, ref))
print(f"| {name} | {ours}: {a:.1f} ms | {ref}: {b:.1f} ms | {a / b:.2f}x | cpu {c:.1f} / {d:.1f} ms = {c / d:.2f}x |",
      flush=True)
EOF
}

project() {  # project FOLDER CROWD: the sources, and 5,000 other files when CROWD
  mkdir -p "$1/inc"
  printf 'int scaled(int x) { return x * 3 + 1; }\n' > "$1/small.c"
  : > "$1/heavy.c"
  for i in $(seq 60); do
    printf '#ifndef H%d\n#define H%d\nint f%d(int);\nstruct s%d { int a, b; };\n#endif\n' $i $i $i $i > "$1/inc/h$i.h"
    printf '#include "h%d.h"\n' $i >> "$1/heavy.c"
  done
  printf 'int heavy(struct s1 *s) { return s->a + f2(s->b); }\n' >> "$1/heavy.c"
  if [ "$2" = crowd ]; then
    python3 -c "import sys; [open(f'{sys.argv[1]}/Data{i}.raw', 'w').close() for i in range(5000)]" "$1"
  fi
}

noop=true
case " $only " in *" hit "*|*" crowd "*)
  project "$work/plain" plain
  project "$work/crowd" crowd
  for where in plain crowd; do
    for source in small heavy; do
      cd "$work/$where"
      args="-c -O2 -mthumb -mthumb-interwork -Iinc $source.c"
      "$kit/bin/gcc" $args && "$kit/bin/gcc" $args
      # ccache alone keeps its own entry: its compiler check is its default.
      ccache "$cross" $added $args -MD -MF "$work/alone.d" && ccache "$cross" $added $args -MD -MF "$work/alone.d"
      case " $only " in *" hit "*)
        pair "hit-$source-$where" "drive C gcc, a hit" "$kit/bin/gcc $args" $noop \
          "ccache alone, a hit" "ccache $cross $added $args -MD -MF $work/alone.d" $noop ;;
      esac
      case " $only " in *" crowd "*)
        if [ $source = small ]; then
          pair "crowd-$source-$where" "drive C gcc, cache off" "env VORNAKIT_CCACHE=0 $kit/bin/gcc $args" $noop \
            "the cross gcc alone" "env VORNAKIT_CCACHE=0 $cross $added $args" $noop
        fi ;;
      esac
    done
  done
  cd "$work"
  ;;
esac

case " $only " in *" make "*)
  mkdir -p "$work/make"
  for i in $(seq 200); do
    printf '#include "shared.h"\nint unit%d(int x) { return scale(x) + %d; }\n' $i $i > "$work/make/u$i.c"
  done
  printf 'static inline int scale(int x) { return x * 3; }\n' > "$work/make/shared.h"
  printf 'OBJECTS := $(patsubst %%.c,%%.o,$(wildcard *.c))\nall: $(OBJECTS)\n%%.o: %%.c shared.h\n\t$(CC) -c -O2 -mthumb -mthumb-interwork $(ADDED) $< -o $@\nclean:\n\trm -f *.o\n' \
    > "$work/make/Makefile"
  cd "$work/make"
  make -s -j8 CC="$kit/bin/gcc" && make -s clean && make -s -j8 CC="ccache $cross" ADDED="$added" && make -s clean
  pair "make-j8-200" "drive C make, gcc" "$kit/bin/make -s -j8 CC=$kit/bin/gcc" "make -s clean" \
    "Debian make, ccache" "make -s -j8 'CC=ccache $cross' 'ADDED=$added'" "make -s clean"
  cd "$work"
  ;;
esac

case " $only " in *" demo "*)
  ours=$work/demo-ours ref=$work/demo-ref
  cp -r "$build/demo/multisource" "$ours"
  cp -r "$build/demo/multisource" "$ref"
  edit="sh $root/bench/edit-source.sh"
  (cd "$ours" && "$build/bin/vornakit-multisource" >/dev/null)
  make -s -C "$ref" -f "$root/bench/multisource.mk" C="$build/lib/vornakit/drive_c" >/dev/null
  pair "demo-edit" "vornakit-multisource, one edit" "env -C $ours $build/bin/vornakit-multisource" \
    "$edit $ours/music.c" "make, one edit" "make -s -C $ref -f $root/bench/multisource.mk C=$build/lib/vornakit/drive_c" \
    "$edit $ref/music.c"
  pair "demo-unchanged" "vornakit-multisource, unchanged" "env -C $ours $build/bin/vornakit-multisource" $noop \
    "vornakit-multisource, cold cache" "env -C $ours $build/bin/vornakit-multisource" "rm -rf $CCACHE_DIR"
  ;;
esac

case " $only " in *" gbagi "*)
  corpus=$root/../shared/era-corpus/gbagi-3cd41d3.tar.gz
  if [ ! -f "$corpus" ]; then
    echo "bench: skip gbagi: $corpus is absent" >&2
  else
    for side in ours ref; do
      mkdir -p "$work/gbagi-$side"
      tar xzf "$corpus" -C "$work/gbagi-$side"
    done
    ours=$work/gbagi-ours/gbagi ref=$work/gbagi-ref/gbagi
    edit="sh $root/bench/edit-source.sh"
    (cd "$ours" && "$build/bin/vornakit-cmd" make.bat >/dev/null 2>&1) || true
    make -s -C "$ref" -f "$root/bench/gbagi.mk" KIT="$kit" >/dev/null
    pair "gbagi-edit" "make.bat, one edit" "env -C $ours $build/bin/vornakit-cmd make.bat" "$edit $ours/menu.c" \
      "make, one edit" "make -s -C $ref -f $root/bench/gbagi.mk KIT=$kit" "$edit $ref/menu.c" -i
  fi
  ;;
esac
