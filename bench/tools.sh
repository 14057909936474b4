#!/bin/sh
# Measures our tools against plain references with hyperfine, side by side:
#
#   gbafix, padbin   at 1 MiB and 32 MiB, against writing 192 bytes in place
#                    (dd conv=notrunc): both should cost the same at either
#                    size, as neither reads or rewrites the image
#   gbfs             2,000 files / 16 MiB and 20,000 / 160 MiB, on the disk
#                    and in memory (/dev/shm), against cat of the same files;
#                    at 2,000 also with the names given one by one
#   gbfs             over an existing archive, against gbfs to a new name
#                    (on ext4 a rename over a file forces a flush)
#
#   bench/tools.sh               builds the tools (Release) and measures
#   BENCH_BUILD=build-rel        reuse a configured build folder
#   BENCH_DIR=/path              where the files go (default: inside the
#                                build folder, on the disk the project is on)
#   BENCH_SHM=/dev/shm           the memory file system for the second gbfs run
#   BENCH_RUNS=20                runs per measurement
# Times are reported, never judged.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${BENCH_RUNS:-20}

command -v hyperfine >/dev/null || { echo "bench: hyperfine not found (apt-get install hyperfine)" >&2; exit 1; }

echo "== building the tools (Release) in $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target gbafix gbfs padbin >/dev/null
bin=$build/bin
base=${BENCH_DIR:-$build}
shm=${BENCH_SHM:-/dev/shm}
work=$(mktemp -d "$base/vornakit-bench-tools.XXXXXX")
shmwork=
trap 'rm -rf "$work" ${shmwork:+"$shmwork"}' EXIT INT TERM
echo "== files in $work ($(df -T "$work" | awk 'NR == 2 { print $2 }'))"

hf() {
  hyperfine --style basic -N --warmup 3 --runs "$runs" "$@"
}

# --- gbafix and padbin: the cost of 192 bytes, whatever the image size ----
head -c 192 /dev/urandom > "$work/header"
for mib in 1 32; do
  rom=$work/rom$mib.gba
  size=$((mib * 1048576 + 1000))
  head -c $size /dev/urandom > "$rom"
  echo "== $mib MiB image"
  # padbin pads 24 bytes each run; the file is cut back before each run.
  hf --prepare "truncate -s $size $rom" \
     -n "gbafix ($mib MiB)" "$bin/gbafix $rom -tTVQ_Advance -cTVQA -v1" \
     -n "padbin 256 ($mib MiB)" "$bin/padbin 256 $rom" \
     -n "dd 192 bytes in place ($mib MiB)" \
        "dd if=$work/header of=$rom bs=192 count=1 conv=notrunc status=none"
done

# --- gbfs: 2,000 and 20,000 files of 8 KiB against cat, on the disk and in memory
# gbfs gets the pattern as typed and expands it itself (-N: no shell); cat
# gets it from the shell, whose glob and sort are timed with it.
gbfsvscat() {
  fstype=$(df -T "$1" | awk 'NR == 2 { print $2 }')
  for count in 2000 20000; do
    python3 "$root/bench/mkfiles.py" "$1/lz" $count 8388 lz
    echo "== gbfs, $count files / $(((count * 8388 + 524288) / 1048576)) MiB, $fstype"
    # Both to a new file each run: cat truncating the file it wrote last
    # time would pay ext4's flush on truncation, which is not compared here.
    (cd "$1" && hf -n "gbfs ($count files, $fstype)" --prepare "rm -f out.gbfs" "$bin/gbfs out.gbfs lz/*.lz" \
                   -n "cat ($count files, $fstype)" --prepare "rm -f out.cat" "sh -c 'cat lz/*.lz > out.cat'")
    if [ "$count" = 2000 ]; then
      # The names one by one, as a makefile's list hands them over: gbfs
      # must tell devices from files without a look by path at each.
      names=$(cd "$1" && printf '%s ' lz/*.lz)
      (cd "$1" && hf -n "gbfs, names one by one ($count files, $fstype)" --prepare "rm -f out.gbfs" \
                        "$bin/gbfs out.gbfs $names" \
                     -n "cat, the same names ($count files, $fstype)" --prepare "rm -f out.cat" \
                        "sh -c 'cat \"\$@\" > out.cat' sh $names")
    fi
  done
  rm -rf "$1/lz" "$1/out.gbfs" "$1/out.cat"
}
mkdir "$work/gbfs"
gbfsvscat "$work/gbfs"
if [ -d "$shm" ]; then
  shmwork=$(mktemp -d "$shm/vornakit-bench-gbfs.XXXXXX")
  gbfsvscat "$shmwork"
fi
dir=$work/gbfs
python3 "$root/bench/mkfiles.py" "$dir/lz" 2000 8388 lz

# --- gbfs over the archive an earlier run left, against a new name -------
echo "== gbfs over an existing archive, and to a new name"
(cd "$dir" && "$bin/gbfs" old.gbfs lz/*.lz >/dev/null &&
  hf -n "gbfs over an existing archive" --prepare true "$bin/gbfs old.gbfs lz/*.lz" \
     -n "gbfs to a new name" --prepare "rm -f new.gbfs" "$bin/gbfs new.gbfs lz/*.lz")
