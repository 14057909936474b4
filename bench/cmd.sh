#!/bin/sh
# vornakit-cmd running a generated batch file (set, if, goto, echo) side by
# side with dash running the same logic (bench/cmdbatch.py writes both), at
# 2,000 and 16,000 lines, with forward gotos only and with a backward goto
# loop in every block. Prints hyperfine's tables and the ratios to dash;
# times are reported, never judged.
#
#   bench/cmd.sh                 (BENCH_BUILD=build-bench, BENCH_RUNS=20)
#   BENCH_DIR=/tmp               where the files go (default /dev/shm)
#   BENCH_LINES="2000 16000"     the sizes
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
base=${BENCH_DIR:-/dev/shm}
[ -d "$base" ] || base=${TMPDIR:-/tmp}
runs=${BENCH_RUNS:-20}
sizes=${BENCH_LINES:-2000 16000}

command -v hyperfine >/dev/null || { echo "bench: hyperfine not found (apt-get install hyperfine)" >&2; exit 1; }
command -v dash >/dev/null || { echo "bench: dash not found" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vornakit-cmd >/dev/null
cmd=$build/bin/vornakit-cmd
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "== ${type:-RelWithDebInfo (the default)} build, $(cc --version | head -1)," \
     "$(df -T "$base" | awk 'NR==2 {print $2}') in $base, load $(cut -d' ' -f1-3 /proc/loadavg)"

work=$(mktemp -d "$base/vornakit-cmdbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
for lines in $sizes; do
  for form in forward backward; do
    name=$form-$lines
    python3 "$root/bench/cmdbatch.py" "$lines" "$form" "$name.bat" "$name.sh"
    # The same lines out of both, and nothing refused: else the ratio means nothing.
    "$cmd" "$name.bat" >"$name.cmd.out" 2>"$name.cmd.err" </dev/null || true
    dash "$name.sh" >"$name.dash.out" </dev/null
    if ! cmp -s "$name.cmd.out" "$name.dash.out" || [ -s "$name.cmd.err" ]; then
      echo "bench: vornakit-cmd and dash disagree on $name.bat:" >&2
      head -5 "$name.cmd.err" >&2
      exit 1
    fi
    n=$runs
    [ "$lines" -gt 4000 ] && n=$(( runs > 6 ? runs / 2 : 3 ))
    hyperfine --style basic -N --warmup 2 --runs "$n" --export-json "$name.json" \
      -n "vornakit-cmd $name" "$cmd $name.bat" \
      -n "dash $name" "dash $name.sh"
  done
done

python3 - "$work" $sizes <<'PY'
import json, os, sys
work, sizes = sys.argv[1], sys.argv[2:]
print("\n| lines | gotos | vornakit-cmd | dash | ratio (mean) | ratio (min) | CPU ratio (user+sys) |")
print("|---|---|---|---|---|---|---|")
for lines in sizes:
    for form in ("forward", "backward"):
        name = "%s-%s" % (form, lines)
        ours, dash = json.load(open(os.path.join(work, name + ".json")))["results"]
        cpu = (ours["user"] + ours["system"]) / (dash["user"] + dash["system"])
        print("| %s | %s | %.1f ms ± %.1f (min %.1f) | %.1f ms ± %.1f (min %.1f) | %.2fx | %.2fx | %.2fx |" % (
            lines, form, ours["mean"] * 1e3, ours["stddev"] * 1e3, ours["min"] * 1e3,
            dash["mean"] * 1e3, dash["stddev"] * 1e3, dash["min"] * 1e3,
            ours["mean"] / dash["mean"], ours["min"] / dash["min"], cpu))
PY
