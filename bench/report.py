#!/usr/bin/env python3
"""report.py JSON_FOLDER RESULTS.md WORK_BASE BUILD: turns hyperfine's JSON
into the table run.sh prints and the RESULTS.md it records."""
import datetime
import json
import os
import platform
import subprocess
import sys

folder, out, base, build = sys.argv[1:5]
MIB = 1 << 20
# (benchmark, what 1x is, bytes of data at 1x or None)
BENCHES = [("run", "archive build, 20 data files of 16 KiB, fixture tools", None),
           ("copy", "copy /b of a 32 MiB image + 8 MiB archive", 40 * MIB),
           ("gbfs", "2,000 files, 16 MiB, into one archive", 2000 * 8388),
           ("del", "delete 20,000 *.o among 2,000 other files", None)]


def load(name):
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)["results"]


def ms(seconds):
    return "%.1f ms" % (seconds * 1000)


def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem = int(f.readline().split()[1]) // 1024
    fs = subprocess.run(["df", "-T", base], capture_output=True, text=True).stdout.splitlines()[-1].split()[1]
    buildtype, compiler = "?", "?"
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        for line in open(cache):
            if line.startswith("CMAKE_BUILD_TYPE:"):
                # Left empty, our CMakeLists picks RelWithDebInfo.
                buildtype = line.split("=", 1)[1].strip() or "RelWithDebInfo (the default)"
            elif line.startswith("CMAKE_CXX_COMPILER:"):
                path = line.split("=", 1)[1].strip()
                version = subprocess.run([path, "--version"], capture_output=True, text=True)
                compiler = version.stdout.splitlines()[0] if version.stdout else path
    hf = subprocess.run(["hyperfine", "--version"], capture_output=True, text=True).stdout.strip()
    return [("CPUs (nproc)", str(os.cpu_count())), ("CPU", cpu), ("memory", "%d MiB" % mem),
            ("kernel", platform.release()), ("files on", "%s (%s)" % (base, fs)),
            ("build", buildtype), ("compiler", compiler), ("timer", hf),
            ("load average when done", "%.2f %.2f %.2f (others share this machine)" % os.getloadavg())]


def cpu(result):
    return result["user"] + result["system"]


rows, growth = [], []
for name, what, size in BENCHES:
    at = {scale: load("%s-%dx" % (name, scale)) for scale in (1, 10)}
    for scale, results in at.items():
        if not results:
            continue
        ours, refs = results[0], results[1:]
        for ref in refs:
            speed = ""
            if size:
                speed = "%.0f / %.0f" % (size * scale / MIB / ours["mean"],
                                         size * scale / MIB / ref["mean"])
            rows.append((name, "%dx" % scale,
                         "%s: %s ± %s (min %s)" % (ours["command"], ms(ours["mean"]),
                                                   ms(ours["stddev"]), ms(ours["min"])),
                         "%s: %s ± %s (min %s)" % (ref["command"], ms(ref["mean"]),
                                                   ms(ref["stddev"]), ms(ref["min"])),
                         "%.2f" % (ours["mean"] / ref["mean"]), "%.2f" % (ours["min"] / ref["min"]),
                         "%.2f" % (cpu(ours) / cpu(ref)), speed))
    if at[1] and at[10]:
        for one, ten in zip(at[1], at[10]):
            growth.append((name, one["command"], ms(one["mean"]), ms(ten["mean"]),
                           "%.1fx" % (ten["mean"] / one["mean"]),
                           "%.1fx" % (ten["min"] / one["min"])))

head = ["bench", "work", "ours", "reference", "wall ratio (mean)", "wall ratio (min)",
        "CPU ratio (user+sys)", "MiB/s ours / ref"]
table = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
table += ["| " + " | ".join(r) + " |" for r in rows]
gtable = ["| bench | command | 1x mean | 10x mean | 10x / 1x (mean) | 10x / 1x (min) |",
          "|---|---|---|---|---|---|"]
gtable += ["| " + " | ".join(g) + " |" for g in growth]
text = "\n".join(table + [""] + gtable)
print(text)

whatis = "\n".join("- `%s`: 1x = %s; 10x = ten times as many files or bytes." % (n, w)
                   for n, w, _ in BENCHES)
mach = "\n".join("- %s: %s" % m for m in machine())
notesfile = os.path.join(os.path.dirname(os.path.abspath(__file__)), "NOTES.md")
analysis = open(notesfile).read() if os.path.exists(notesfile) else ""
with open(out, "w") as f:
    f.write("# Benchmark results\n\nMade by `bench/run.sh` on %s (UTC). Means over hyperfine runs "
            "(2 warm-ups; fewer runs at 10x). A ratio is ours over the reference: below 1 means we "
            "are faster. The minimum and the CPU time (user + system) are the steadier numbers "
            "on a shared machine.\n\n"
            "## Machine\n\n%s\n\n## What is measured\n\n%s\n\n## Numbers\n\n%s\n\n%s"
            % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), mach, whatis, text,
               analysis))
print("\nwrote", out)
