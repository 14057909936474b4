"""Drive C's gcc never answers a compile with an object a compile without
ccache would not make: each case runs the same steps (compile, compile,
change something, compile) once through ccache and once with it off, and
the project folders must end the same, file for file.

usage: cache_sound.py KIT CCACHE WORK [unittest options]
"""
import os
import pathlib
import shutil
import subprocess
import sys
import time

import unittest

KIT, CCACHE, WORK = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4]) if len(sys.argv) > 3 else (None,) * 3
FLAGS = ["-c", "-O2"]
GAME = '#include "level.h"\nint bonus(void) { return BONUS; }\n'


def write(path, text, mode=None):
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(text, bytes):
        path.write_bytes(text)
    else:
        path.write_text(text)
    if mode:
        path.chmod(mode)


def snapshot(folder):
    """Every file below `folder`: its bytes, or where it links to."""
    seen = {}
    for path in sorted(folder.rglob("*")):
        name = str(path.relative_to(folder))
        if path.is_symlink():
            seen[name] = ("link", os.readlink(path))
        elif path.is_file() and name.endswith(".opt-record.json.gz"):
            seen[name] = ("file", "there")  # holds where it was made
        elif path.is_file():
            seen[name] = ("file", path.read_bytes())
    return seen


class Run:
    """One side of a case: a project folder, and a cache folder of its own
    (or none: VORNAKIT_CCACHE=0)."""

    def __init__(self, name, files, cached, kit=KIT, base=WORK):
        self.root = base / name / ("cached" if cached else "plain")
        shutil.rmtree(self.root, ignore_errors=True)
        self.project = self.root / "project"
        self.tmp = self.root / "tmp"
        self.tmp.mkdir(parents=True)
        self.project.mkdir(parents=True)
        self.cached = cached
        self.kit = kit
        for path, text in files.items():
            write(self.project / path, text)

    def env(self, extra):
        env = dict(os.environ, CCACHE_DIR=str(self.root / "cache"), TMPDIR=str(self.tmp))
        for key in ("VORNAKIT_CCACHE", "CCACHE_DISABLE", "CCACHE_RECACHE", "DEPENDENCIES_OUTPUT"):
            env.pop(key, None)
        if not self.cached:
            env["VORNAKIT_CCACHE"] = "0"
        env.update({key: value.format(root=self.root, project=self.project)
                    for key, value in extra.items()})
        return env

    def gcc(self, args, env=None, where="."):
        args = [arg.format(root=self.root, project=self.project) for arg in args]
        folder = self.project / where
        environment = self.env(env or {})
        environment["PWD"] = str(folder)
        done = subprocess.run([str(self.kit / "bin" / "gcc"), *args], cwd=folder, env=environment,
                              capture_output=True, text=True, timeout=120)
        return done.returncode, done.stderr

    def steps(self, steps):
        said = []
        for step in steps:
            if callable(step):
                step(self.project)
            else:
                status, stderr = self.gcc(*step)
                said.append((status, stderr.replace(str(self.root), "ROOT")))
        return said


def compile(*args, env=None, where="."):
    return (list(args), env or {}, where)


def change(path, text):
    def apply(project):
        write(project / path, text)
    return apply


def remove(*paths):
    def apply(project):
        for path in paths:
            (project / path).unlink(missing_ok=True)
    return apply


def restamp(path, seconds):
    def apply(project):
        stamp = (project / path).stat().st_mtime + seconds
        os.utime(project / path, (stamp, stamp))
    return apply


def same_stamp(path, like):
    """`path` takes the stamp of `like`: a file made again looks as before."""
    def apply(project):
        stamp = (project / like).stat().st_mtime
        os.utime(project / path, (stamp, stamp))
    return apply


def link(path, target):
    def apply(project):
        (project / path).symlink_to(target)
    return apply


def twin(*args):
    """A copy of the project as it is now, compiled in its own folder with the
    same cache: a second checkout of a game, or a build of a copy, asks ccache
    for the entries the first one left."""
    def copy(project):
        shutil.copytree(project, project / "twin", symlinks=True, ignore=shutil.ignore_patterns("twin"))
    return [copy, compile(*args, where="twin")]


def tick(project):
    time.sleep(1.1)  # the clock the object carries moves on


SPECS_BONUS = "*cpp:\n+ -DEXTRA={}\n\n"
EXTRA = '#include "level.h"\nint bonus(void) { return BONUS + EXTRA; }\n'
HAS = ('#if __has_include("extra.h")\n#include "extra.h"\n#else\n#define EXTRA 0\n#endif\n'
       'int extra(void) { return EXTRA; }\n')
INCBIN = ('__asm__(".section .rodata\\n.global blob\\nblob:\\n.incbin \\"blob.bin\\"\\n.text");\n'
          'extern const char blob[];\nconst char *data(void) { return blob; }\n')
INCLUDE = ('__asm__(".section .rodata\\n.include \\"table.inc\\"\\n.text");\n'
           'int here;\n')
PASTED = '#define CAT(a, b) a##b\nconst char *built = CAT(__TI, ME__);\n'
ONCE = ('#include "a/once.h"\n#include "b/once.h"\n'
        '#ifdef SECOND\nint second = 1;\n#endif\nint first = 1;\n')
ONCE_H = '#pragma once\n#ifdef SEEN\n#define SECOND 1\n#endif\n#define SEEN 1\n'
BASE = {"game.c": GAME, "inc/level.h": "#define BONUS 7\n"}

# name | files | steps | check: "same" (both sides end alike) or "fresh"
# (the last object differs from the one before it: it carries the clock)
CASES = [
    ("header earlier on the include path", {**BASE, "second/level.h": "#define BONUS 7\n"},
     [compile(*FLAGS, "-Ifirst", "-Isecond", "game.c")] * 2 +
     [change("first/level.h", "#define BONUS 8\n"), compile(*FLAGS, "-Ifirst", "-Isecond", "game.c")], "same"),
    ("a project header shadowing a system one", {"game.c": "#include <sys/types.h>\nint size(void) { return sizeof(off_t); }\n"},
     [compile(*FLAGS, "-I.", "game.c")] * 2 +
     [change("sys/types.h", "typedef char off_t;\n"), compile(*FLAGS, "-I.", "game.c")], "same"),
    # The tools find a name in any letter case where it misses as written.
    ("header earlier on the include path in other letter case", {**BASE, "second/level.h": "#define BONUS 7\n"},
     [compile(*FLAGS, "-Ifirst", "-Isecond", "game.c")] * 2 +
     [change("first/LEVEL.H", "#define BONUS 8\n"), compile(*FLAGS, "-Ifirst", "-Isecond", "game.c")], "same"),
    ("a system header shadowed in other letter case",
     {"game.c": "#include <sys/types.h>\nint size(void) { return sizeof(off_t); }\n"},
     [compile(*FLAGS, "-I.", "game.c")] * 2 +
     [change("Sys/Types.h", "typedef char off_t;\n"), compile(*FLAGS, "-I.", "game.c")], "same"),
    ("header added beside the source", BASE,
     [compile(*FLAGS, "-Iinc", "game.c")] * 2 +
     [change("level.h", "#define BONUS 9\n"), compile(*FLAGS, "-Iinc", "game.c")], "same"),
    ("include_next finds a new header",
     {"game.c": GAME, "one/level.h": "#include_next <level.h>\n", "three/level.h": "#define BONUS 3\n"},
     [compile(*FLAGS, "-Ione", "-Itwo", "-Ithree", "game.c")] * 2 +
     [change("two/level.h", "#define BONUS 2\n"), compile(*FLAGS, "-Ione", "-Itwo", "-Ithree", "game.c")],
     "same"),
    ("__has_include of a file that appears", {"game.c": HAS},
     [compile(*FLAGS, "game.c")] * 2 + [change("extra.h", "#define EXTRA 5\n"), compile(*FLAGS, "game.c")],
     "same"),
    ("a .gch beside the header", {"game.c": '#include "pre.h"\nint b(void) { return BONUS; }\n',
                                  "pre.h": "#define BONUS 7\n"},
     [compile(*FLAGS, "game.c")] * 2 +
     [change("pre.h", "#define BONUS 6\n"), compile("-c", "-O2", "-x", "c-header", "pre.h"),
      change("pre.h", "#define BONUS 7\n"), restamp("pre.h", -100), compile(*FLAGS, "game.c")], "same"),
    (".incbin in inline asm", {"game.c": INCBIN, "blob.bin": "ABCD"},
     [compile(*FLAGS, "game.c")] * 2 + [change("blob.bin", "WXYZ"), compile(*FLAGS, "game.c")], "same"),
    (".include in inline asm", {"game.c": INCLUDE, "table.inc": ".word 1\n"},
     [compile(*FLAGS, "game.c")] * 2 + [change("table.inc", ".word 2\n"), compile(*FLAGS, "game.c")], "same"),
    ("__TIME__ from the command line", {"game.c": "const char *built = STAMP;\n"},
     [compile(*FLAGS, "-DSTAMP=__TIME__", "game.c")] * 2 + [tick, compile(*FLAGS, "-DSTAMP=__TIME__", "game.c")],
     "fresh"),
    ("__TIME__ pasted from pieces", {"game.c": PASTED},
     [compile(*FLAGS, "game.c")] * 2 + [tick, compile(*FLAGS, "game.c")], "fresh"),
    ("#pragma once with two copies", {"game.c": ONCE, "a/once.h": ONCE_H, "b/once.h": ONCE_H},
     [restamp("b/once.h", 0), compile(*FLAGS, "game.c"), compile(*FLAGS, "game.c"),
      restamp("b/once.h", -50), compile(*FLAGS, "game.c")], "same"),
    ("--specs=F edited", {"game.c": EXTRA, "inc/level.h": "#define BONUS 7\n", "my.specs": SPECS_BONUS.format(1)},
     [compile(*FLAGS, "-Iinc", "--specs=my.specs", "game.c")] * 2 +
     [change("my.specs", SPECS_BONUS.format(2)), compile(*FLAGS, "-Iinc", "--specs=my.specs", "game.c")], "same"),
    ("-specs F edited", {"game.c": EXTRA, "inc/level.h": "#define BONUS 7\n", "my.specs": SPECS_BONUS.format(1)},
     [compile(*FLAGS, "-Iinc", "-specs", "my.specs", "game.c")] * 2 +
     [change("my.specs", SPECS_BONUS.format(2)), compile(*FLAGS, "-Iinc", "-specs", "my.specs", "game.c")],
     "same"),
    ("%include in a specs file", {"game.c": EXTRA, "inc/level.h": "#define BONUS 7\n",
                                  "top.specs": "%include <more.specs>\n", "more.specs": SPECS_BONUS.format(1)},
     [compile(*FLAGS, "-Iinc", "-specs=top.specs", "game.c")] * 2 +
     [change("more.specs", SPECS_BONUS.format(2)), compile(*FLAGS, "-Iinc", "-specs=top.specs", "game.c")],
     "same"),
    ("specs appearing in a --prefix folder", {**BASE, "game.c": EXTRA, "tools/specs": SPECS_BONUS.format(1)},
     [compile(*FLAGS, "-Iinc", "--prefix=tools/", "game.c")] * 2 +
     [change("tools/specs", SPECS_BONUS.format(2)), compile(*FLAGS, "-Iinc", "--prefix=tools/", "game.c")],
     "same"),
    ("--output=F", BASE,
     [compile(*FLAGS, "-Iinc", "game.c", "-o", "game.o"), change("inc/level.h", "#define BONUS 1\n")] +
     [compile(*FLAGS, "-Iinc", "game.c", "--output=named.o")] * 2 +
     [compile(*FLAGS, "-Iinc", "game.c", "-o", "game.o"), compile(*FLAGS, "-Iinc", "game.c", "--output=named.o")],
     "same"),
    ("a .gch made again with the same stamp", {"game.c": '#include "pre.h"\nint b(void) { return BONUS; }\n',
                                                "pre.h": "#define BONUS 6\n"},
     [compile("-c", "-O2", "-x", "c-header", "pre.h"), restamp("pre.h.gch", -100)] + [compile(*FLAGS, "game.c")] * 2 +
     [change("pre.h", "#define BONUS 5\n"), compile("-c", "-O2", "-x", "c-header", "pre.h"),
      change("pre.h", "#define BONUS 6\n"), restamp("pre.h", -100), same_stamp("pre.h.gch", "game.c"),
      compile(*FLAGS, "game.c")], "same"),
    ("-fsave-optimization-record", BASE,
     [compile(*FLAGS, "-Iinc", "-fsave-optimization-record", "game.c")] * 2 +
     [remove("game.c.opt-record.json.gz")] + twin(*FLAGS, "-Iinc", "-fsave-optimization-record", "game.c") +
     [compile(*FLAGS, "-Iinc", "-fsave-optimization-record", "game.c")], "same"),
    ("-fdump-tree-original", BASE,
     [compile(*FLAGS, "-Iinc", "-fdump-tree-original", "game.c")] * 2 +
     [remove("game.c.005t.original")] + twin(*FLAGS, "-Iinc", "-fdump-tree-original", "game.c") +
     [compile(*FLAGS, "-Iinc", "-fdump-tree-original", "game.c")], "same"),
    ("--save-temps", BASE,
     [compile(*FLAGS, "-Iinc", "--save-temps", "game.c")] * 2 +
     [remove("game.i", "game.s"), compile(*FLAGS, "-Iinc", "--save-temps", "game.c")], "same"),
    ("--write-dependencies", BASE,
     [compile(*FLAGS, "-Iinc", "--write-dependencies", "game.c")] * 2 +
     [remove("game.d"), compile(*FLAGS, "-Iinc", "--write-dependencies", "game.c")], "same"),
    ("-fsyntax-only with an old object", BASE,
     [compile(*FLAGS, "-Iinc", "game.c")] + [compile(*FLAGS, "-Iinc", "-fsyntax-only", "game.c")] * 2 +
     [change("inc/level.h", "#define BONUS 4\n"), compile(*FLAGS, "-Iinc", "game.c"),
      change("inc/level.h", "#define BONUS 7\n"), compile(*FLAGS, "-Iinc", "-fsyntax-only", "game.c")], "same"),
    ("DEPENDENCIES_OUTPUT set", BASE,
     [compile(*FLAGS, "-Iinc", "game.c", env={"DEPENDENCIES_OUTPUT": "game.dep"})] * 2 +
     [remove("game.o"), compile(*FLAGS, "-Iinc", "game.c", env={"DEPENDENCIES_OUTPUT": "game.dep"})], "same"),
    ("the folder through a link, -g", {**BASE, "real/game.c": GAME},
     [link("here", "real")] + [compile(*FLAGS, "-g", "-I../inc", "-fdebug-prefix-map={root}=/R", "game.c",
                                       where="real")] * 2 +
     [compile(*FLAGS, "-g", "-I../inc", "-fdebug-prefix-map={root}=/R", "game.c", where="here")], "same"),
]


def compiled(name, said):
    """A case whose compiles fail without the cache shows nothing."""
    failed = [message for status, message in said if status != 0]
    if failed:
        raise AssertionError(f"{name}: the fixture does not compile without the cache: {failed[0]}")


def run_case(name, files, steps, check):
    folder = name.replace(" ", "-").replace("/", "-")
    cached, plain = Run(folder, files, True), Run(folder, files, False)
    if check == "fresh":
        objects = []
        for step in steps:
            cached.steps([step])
            if not callable(step):
                objects.append((cached.project / "game.o").read_bytes())
        if objects[-1] == objects[-2]:
            raise AssertionError(f"{name}: the last object is the one before, clock and all")
        return
    said = cached.steps(steps)
    wanted_said = plain.steps(steps)
    compiled(name, wanted_said)
    if [status for status, _ in said] != [status for status, _ in wanted_said]:
        raise AssertionError(f"{name}: statuses {said} against {wanted_said} without the cache")
    # A precompiled header holds where it was made: not compared.
    got, wanted = ({key: value for key, value in snapshot(run.project).items() if not key.endswith(".gch")}
                   for run in (cached, plain))
    if got != wanted:
        differ = sorted(key for key in set(got) | set(wanted) if got.get(key) != wanted.get(key))
        raise AssertionError(f"{name}: the project differs from one built without the cache in {differ}")


def kit_copy(name):
    """A kit of the case's own, its compiler a small program of ours."""
    kit = WORK / name / "kit"
    shutil.rmtree(kit, ignore_errors=True)
    shutil.copytree(KIT, kit, symlinks=True)
    toolchain = kit / "lib" / "toolchain"
    tools = dict(line.split(" ", 1) for line in toolchain.read_text().splitlines())
    return kit, toolchain, tools


def front(real, extra):
    """A compiler that runs `real` with one more option: the same size
    whatever one-character `extra` says."""
    return f"#!{sys.executable}\nimport os, sys\nos.execv({real!r}, [{real!r}, '-DEXTRA={extra}'] + sys.argv[1:])\n"


def test_compiler_parts_that_change():
    """A specs file appearing in the kit's own -B folder; the compiler
    replaced by one of the same size and modification time."""
    failed = []
    kit, toolchain, tools = kit_copy("parts-specs")
    specs = kit / "lib" / "specs"
    no_specs = lambda project: specs.unlink(missing_ok=True)
    add_specs = lambda project: write(specs, SPECS_BONUS.format(3))
    files = {**BASE, "game.c": EXTRA.replace("BONUS + EXTRA", "BONUS + EXTRA_SPECS"),
             "inc/level.h": "#define BONUS 7\n#ifndef EXTRA\n#define EXTRA_SPECS 0\n#else\n"
                            "#define EXTRA_SPECS EXTRA\n#endif\n"}
    steps = [no_specs] + [compile(*FLAGS, "-Iinc", "game.c")] * 2 + [add_specs] + twin(*FLAGS, "-Iinc", "game.c") + \
            [compile(*FLAGS, "-Iinc", "game.c")]
    failed += compare("specs appearing in the kit's -B folder", files, steps, kit)
    specs.unlink(missing_ok=True)

    kit, toolchain, tools = kit_copy("parts-replaced")
    compiler = kit.parent / "compiler"
    real = tools["gcc"]
    tools["gcc"] = str(compiler)
    toolchain.write_text("".join(f"{tool} {path}\n" for tool, path in tools.items()))
    stamp = time.time() - 1000

    def compiler_says(extra):
        def apply(project):
            write(compiler, front(real, extra), 0o755)
            os.utime(compiler, (stamp, stamp))
        return apply
    files = {**BASE, "game.c": EXTRA}
    steps = [compiler_says(1)] + [compile(*FLAGS, "-Iinc", "game.c")] * 2 + \
            [compiler_says(2)] + twin(*FLAGS, "-Iinc", "game.c") + [compile(*FLAGS, "-Iinc", "game.c")]
    failed += compare("the compiler replaced with the same size and time", files, steps, kit)

    # gcc runs lib/as, found through -B, before Debian's.
    kit, toolchain, tools = kit_copy("parts-as")
    assembler = kit / "lib" / "as"
    real_as = tools["as"]

    def as_says(extra):
        def apply(project):
            assembler.unlink(missing_ok=True)
            if extra is None:
                assembler.symlink_to("../bin/as")
            else:
                write(assembler, f"#!{sys.executable}\nimport os, sys\n"
                                 f"os.execv({real_as!r}, [{real_as!r}, '--defsym', 'extra={extra}'] + sys.argv[1:])\n",
                      0o755)
        return apply
    steps = [as_says(None)] + [compile(*FLAGS, "-Iinc", "game.c")] * 2 + [as_says(1)] + \
            twin(*FLAGS, "-Iinc", "game.c") + [compile(*FLAGS, "-Iinc", "game.c")]
    failed += compare("an as put in the kit's -B folder", BASE, steps, kit)

    # A compiler part standing in below the -B folder, where gcc looks
    # first (lib/TARGET/VERSION/cc1): found by listing, never named.
    kit, toolchain, tools = kit_copy("parts-cc1")
    version = pathlib.Path(tools["cc1"])
    below = kit / "lib" / version.parent.parent.name / version.parent.name / "cc1"

    def cc1_says(extra):
        def apply(project):
            below.unlink(missing_ok=True)
            if extra is not None:
                write(below, front(str(version), extra), 0o755)
        return apply
    steps = [cc1_says(None)] + [compile(*FLAGS, "-Iinc", "game.c")] * 2 + [cc1_says(4), compile(*FLAGS, "-Iinc", "game.c")]
    defaulted = '#include "level.h"\n#ifndef EXTRA\n#define EXTRA 0\n#endif\nint bonus(void) { return BONUS + EXTRA; }\n'
    failed += compare("a cc1 put below the kit's -B folder", {**BASE, "game.c": defaulted}, steps, kit)

    # ccache keys -fplugin= by its path alone: a plugin that no longer loads
    # must fail the compile, not be answered for.
    kit, toolchain, tools = kit_copy("parts-plugin")
    plugin = kit / "lib" / "keeploops.so"
    if plugin.exists():
        good = plugin.read_bytes()

        def plugin_of(data):
            def apply(project):
                plugin.unlink()
                write(plugin, data)
            return apply
        broken = plugin_of(b"not a plugin any more")
        steps = [plugin_of(good)] + [compile(*FLAGS, "-Iinc", "game.c")] * 2 + [broken] + twin(*FLAGS, "-Iinc", "game.c") + \
                [compile(*FLAGS, "-Iinc", "game.c")]
        failed += compare("the delay loop plugin replaced", BASE, steps, kit, failing=True)
    else:
        print("skip the delay loop plugin replaced: the kit has no plugin")
    if failed:
        raise AssertionError("\n  " + "\n  ".join(failed))


def racing_kit(name, change):
    """A kit whose compiler makes `change` (a line of Python run in the
    project folder) once, after its compile and before ccache reads the
    files, when the project holds the file "arm"."""
    kit, toolchain, tools = kit_copy(name)
    front_path = kit.parent / "racing-compiler"
    real = tools["gcc"]
    write(front_path, f"#!{sys.executable}\nimport os, subprocess, sys\n"
                      f"done = subprocess.run([{real!r}] + sys.argv[1:]).returncode\n"
                      f"if '-###' not in sys.argv and os.path.exists('arm'):\n"
                      f"    os.unlink('arm')\n    {change}\n"
                      f"sys.exit(done)\n", 0o755)
    tools["gcc"] = str(front_path)
    toolchain.write_text("".join(f"{tool} {path}\n" for tool, path in tools.items()))
    return kit


def test_files_changed_while_the_compiler_runs():
    """A header link retargeted, or an include folder swapped, after the
    compiler read the files and before ccache looked at them: the next
    compile is not answered with the object of the old files."""
    failed = []
    def arm(project):
        """The next compile misses (its source changed) and races."""
        write(project / "arm", "")
        write(project / "game.c", GAME + "/* edited */\n")
    old = time.time() - 1000
    def aged(*paths):
        def apply(project):
            for path in paths:
                os.utime(project / path, (old, old), follow_symlinks=False)
        return apply
    files = {"game.c": GAME, "real/seven.h": "#define BONUS 7\n", "real/eight.h": "#define BONUS 8\n"}
    kit = racing_kit("race-link", "os.unlink('inc/level.h'); os.symlink('../real/eight.h', 'inc/level.h')")
    steps = [change("inc/.keep", ""), link("inc/level.h", "../real/seven.h"),
             aged("real/seven.h", "real/eight.h", "inc/level.h", "inc")] + \
            [compile(*FLAGS, "-Iinc", "game.c")] * 2 + [arm, compile(*FLAGS, "-Iinc", "game.c")] + \
            twin(*FLAGS, "-Iinc", "game.c") + [compile(*FLAGS, "-Iinc", "game.c")]
    failed += compare("a header link retargeted while the compiler runs", files, steps, kit)

    files = {"game.c": GAME, "inc/level.h": "#define BONUS 7\n", "new/level.h": "#define BONUS 8\n"}
    kit = racing_kit("race-folder", "os.rename('inc', 'old'); os.rename('new', 'inc')")
    steps = [aged("inc/level.h", "new/level.h", "inc", "new")] + [compile(*FLAGS, "-Iinc", "game.c")] * 2 + \
            [arm, compile(*FLAGS, "-Iinc", "game.c")] + twin(*FLAGS, "-Iinc", "game.c") + \
            [compile(*FLAGS, "-Iinc", "game.c")]
    failed += compare("an include folder swapped while the compiler runs", files, steps, kit)
    if failed:
        raise AssertionError("\n  " + "\n  ".join(failed))


def compare(name, files, steps, kit, failing=False):
    folder = name.replace(" ", "-").replace("'", "")
    cached, plain = Run(folder, files, True, kit), Run(folder, files, False, kit)
    said, wanted_said = cached.steps(steps), plain.steps(steps)
    if failing:  # the last compiles fail without the cache, the first do not
        compiled(name, wanted_said[:1])
        if wanted_said[-1][0] == 0:
            return [f"{name}: the fixture's change does not fail the compile"]
    else:
        compiled(name, wanted_said)
    if said != wanted_said:
        return [f"{name}: {said} against {wanted_said} without the cache"]
    if snapshot(cached.project) != snapshot(plain.project):
        differ = sorted(key for key in set(snapshot(cached.project)) | set(snapshot(plain.project))
                        if snapshot(cached.project).get(key) != snapshot(plain.project).get(key))
        return [f"{name}: the project differs from one built without the cache in {differ}"]
    return []


class EveryChange(unittest.TestCase):
    """One test for each class of change: the cache must not hide it."""


def _case_test(case):
    return lambda self: run_case(*case)


for _case in CASES:
    setattr(EveryChange, "test_" + _case[0].replace(" ", "_"), _case_test(_case))


class CompilerParts(unittest.TestCase):
    test_compiler_parts_that_change = staticmethod(test_compiler_parts_that_change)
    test_files_changed_while_the_compiler_runs = staticmethod(test_files_changed_while_the_compiler_runs)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
