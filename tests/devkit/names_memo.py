"""The compile memo fingerprints the file the compiler really read when a
source names it as Windows would (TYPES.H for types.h): an unchanged compile
is answered from the memo, a change to types.h compiles again, and a second
spelling beside it (Types.h) makes the compile fail as it would without
the memo.

usage: names_memo.py KIT CCACHE WORK
"""
import os
import pathlib
import shutil
import subprocess
import sys

KIT, CCACHE, WORK = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])
PROJECT, CACHE = WORK / "project", WORK / "cache"
COMPILE = [str(KIT / "bin" / "gcc"), "-c", "-O2", "-mthumb", "-mthumb-interwork", "main.c"]


def env(**extra):
    values = dict(os.environ, CCACHE_DIR=str(CACHE), TMPDIR=str(WORK))
    values.pop("VORNAKIT_CCACHE", None)
    values.update(extra)
    return values


def compile(expect=0, **extra):
    done = subprocess.run(COMPILE, cwd=PROJECT, env=env(**extra), capture_output=True, text=True)
    if done.returncode != expect:
        sys.exit(f"gcc: status {done.returncode}, expected {expect}\n{done.stderr}")
    return done


def compiles_seen():
    """How many compiles reached ccache, hit or miss: a memo answer is none."""
    text = subprocess.run([str(CCACHE), "--print-stats"], env=env(), capture_output=True,
                          text=True, check=True).stdout
    counts = dict(line.split("\t") for line in text.splitlines() if "\t" in line)
    return sum(int(counts.get(key, 0)) for key in
               ("direct_cache_hit", "preprocessed_cache_hit", "cache_miss", "recache",
                "compile_failed"))


def level(value):
    (PROJECT / "types.h").write_text(f"#define LEVEL {value}\n")
    stamp = 1_000_000_000 + value  # long before any compile: never "too new"
    os.utime(PROJECT / "types.h", (stamp, stamp))


def reference():
    """The object a compile without memo or cache makes of the files now."""
    kept = (PROJECT / "main.o").read_bytes()
    compile(VORNAKIT_CCACHE="0")
    made = (PROJECT / "main.o").read_bytes()
    (PROJECT / "main.o").write_bytes(kept)
    return made


shutil.rmtree(WORK, ignore_errors=True)
PROJECT.mkdir(parents=True)
(PROJECT / "main.c").write_text('#include "TYPES.H"\nint level = LEVEL;\n')
os.utime(PROJECT / "main.c", (1_000_000_000, 1_000_000_000))
level(11)

# Twice: a file changed in the same clock tick as a compile is not trusted,
# so on a fast machine the first compile may keep nothing.
compile()
compile()
first = (PROJECT / "main.o").read_bytes()
seen = compiles_seen()
(PROJECT / "main.o").unlink()
compile()
if compiles_seen() != seen:
    sys.exit("an unchanged compile of a source that includes TYPES.H was not answered by the memo")
if (PROJECT / "main.o").read_bytes() != first:
    sys.exit("the memo's object differs from the compile's")

level(12)
compile()
if compiles_seen() == seen:
    sys.exit("types.h changed, and the memo answered the compile anyway")
if (PROJECT / "main.o").read_bytes() == first or (PROJECT / "main.o").read_bytes() != reference():
    sys.exit("after types.h changed, the object is not the one its files make")

(PROJECT / "Types.h").write_text("#define LEVEL 13\n")
os.utime(PROJECT / "Types.h", (1_000_000_000, 1_000_000_000))
said = compile(expect=1).stderr
if "types.h" not in said or "Types.h" not in said:
    sys.exit(f"with types.h and Types.h, the compile does not name both:\n{said}")
print("memo: answered the unchanged compile, compiled the changed one, failed on two spellings")
