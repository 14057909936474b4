"""Drive C's gcc answers an unchanged compile from its memo, without ccache
or the compiler, and never answers a changed one from it: every object
must equal the one a compile without any cache makes from the same files.

usage: memo.py KIT CCACHE WORK
"""
import os
import pathlib
import shutil
import subprocess
import sys
import time

from testrun import run_tests

KIT, CCACHE, WORK = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])
GCC = str(KIT / "bin" / "gcc")
FLAGS = ["-c", "-O2", "-mthumb", "-mthumb-interwork"]

HEADER = "#define LEVEL 11\nint scaled(int);\n"
SOURCE = '#include "game.h"\nint scaled(int x) { return x * LEVEL; }\n'


class Case:
    """A project folder with its own ccache folder (and so its own memo)."""

    def __init__(self, name, files):
        self.root = WORK / name
        shutil.rmtree(self.root, ignore_errors=True)
        self.project = self.root / "project"
        self.cache = self.root / "cache"
        self.tmp = self.root / "tmp"
        for folder in (self.project, self.tmp):
            folder.mkdir(parents=True)
        for path, text in files.items():
            self.write(path, text)

    def write(self, path, text):
        target = self.project / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)

    def env(self, **extra):
        env = dict(os.environ, CCACHE_DIR=str(self.cache), TMPDIR=str(self.tmp))
        env.pop("VORNAKIT_CCACHE", None)
        env.update(extra)
        return env

    def gcc(self, *args, expect=0, **extra):
        done = subprocess.run([GCC, *args], cwd=self.project, env=self.env(**extra),
                              capture_output=True, text=True)
        if expect is not None and done.returncode != expect:
            raise AssertionError(f"gcc {' '.join(args)}: status {done.returncode}, "
                                 f"expected {expect}\n{done.stderr}")
        return done

    def reference(self, *args, output, **extra):
        """The object a compile without any cache makes now."""
        target = self.project / output
        saved = target.read_bytes() if target.exists() else None
        self.gcc(*args, VORNAKIT_CCACHE="0", **extra)
        made = target.read_bytes()
        if saved is not None:
            target.write_bytes(saved)
        return made

    def ccache_runs(self):
        """How many compiles ccache has seen, hit or miss."""
        if not self.cache.exists():
            return 0
        text = subprocess.run([str(CCACHE), "--print-stats"], env=self.env(),
                              capture_output=True, text=True, check=True).stdout
        counts = dict(line.split("\t") for line in text.splitlines() if "\t" in line)
        return sum(int(counts.get(key, 0)) for key in
                   ("direct_cache_hit", "preprocessed_cache_hit", "cache_miss", "compile_failed", "recache"))

    def memo(self):
        return self.cache / "0" / "vornakit"  # inside ccache's own folder: ccache -C clears it

    def entries(self):
        """The memo's entries: one file per command line, named by its key."""
        if not self.memo().exists():
            return []
        # A mark that only sends the next compile past the memo holds no object.
        return sorted(p for p in self.memo().iterdir()
                      if len(p.name) == 64 and not p.read_bytes().endswith(b"\nafresh\n"))

    def settle(self, *args, **extra):
        """Compiles twice: a file made in the same clock tick as a compile
        is not trusted, so the second compile is the one that is kept."""
        for _ in range(2):
            self.gcc(*args, **extra)

    def check_left_nothing(self):
        left = sorted(p.name for p in self.tmp.iterdir())
        stray = sorted(p.name for p in self.project.rglob("*") if ".o." in p.name or p.suffix == ".d")
        if left or stray:
            raise AssertionError(f"temporaries left: {left} {stray}")


def expect_equal(what, got, wanted):
    if got != wanted:
        raise AssertionError(f"{what}: got {got!r}, expected {wanted!r}")


def test_unchanged_compile_comes_from_the_memo():
    case = Case("unchanged", {"game.h": HEADER, "game.c": SOURCE, "sub/util.c": SOURCE.replace(
        '"game.h"', '"../game.h"').replace("scaled", "util")})
    for args, output in ((FLAGS + ["game.c"], "game.o"),
                         (FLAGS + ["sub/util.c"], "util.o"),
                         (FLAGS + ["game.c", "-o", "sub/named.o"], "sub/named.o")):
        case.settle(*args)
        before = case.ccache_runs()
        (case.project / output).unlink()
        case.gcc(*args)
        expect_equal(f"ccache runs for an unchanged {output}", case.ccache_runs(), before)
        expect_equal(f"mode of {output}", oct((case.project / output).stat().st_mode & 0o777),
                     oct(0o666 & ~current_umask()))
        expect_equal(f"{output} from the memo", (case.project / output).read_bytes(),
                     case.reference(*args, output=output))
    expect_equal("memo entries", len(case.entries()), 3)
    case.check_left_nothing()


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


GAME = """#include "game.h"
#include <level.h>
#ifdef LEVEL2
int two = 2;
#endif
int scaled(int x) { return x * LEVEL + BONUS; }
"""


def test_a_change_is_compiled():
    """Each change a stale memo would miss: the object must be the fresh one."""
    base = FLAGS + ["-Iinc", "game.c"]
    changes = [
        # what, (args, env) before, the change to the files, (args, env) after
        ("the source", base, {}, ("game.c", GAME.replace("x *", "x +")), base, {}),
        ("an included header of the same size", base, {}, ("game.h", HEADER.replace("11", "12")),
         base, {}),
        ("a header found through -I", base, {}, ("inc/level.h", "#define BONUS 8\n"), base, {}),
        ("an option", base, {}, None, base[:-1] + ["-O0", "game.c"], {}),
        ("a macro on the command line", base, {}, None, base[:-1] + ["-DLEVEL2", "game.c"], {}),
        ("an -I folder that comes first", base, {}, None, FLAGS + ["-Iother", "-Iinc", "game.c"], {}),
        ("CPATH", FLAGS + ["game.c"], {"CPATH": "inc"}, None, FLAGS + ["game.c"], {"CPATH": "other"}),
        # gcc escapes these in its dependency list.
        ("a header in a folder named with a blank, # and $", FLAGS + ["-Imy in#c$", "game.c"], {},
         ("my in#c$/level.h", "#define BONUS 6\n"), FLAGS + ["-Imy in#c$", "game.c"], {}),
    ]
    for number, (what, args, env, change, args_after, env_after) in enumerate(changes):
        case = Case(f"change-{number}", {"game.h": HEADER, "game.c": GAME,
                                         "inc/level.h": "#define BONUS 7\n",
                                         "my in#c$/level.h": "#define BONUS 5\n",
                                         "other/level.h": "#define BONUS 9\n"})
        case.settle(*args, **env)
        old = (case.project / "game.o").read_bytes()
        if change:
            case.write(*change)
        (case.project / "game.o").unlink()
        case.gcc(*args_after, **env_after)
        fresh = case.reference(*args_after, output="game.o", **env_after)
        if fresh == old:
            raise AssertionError(f"{what}: the fixture's change does not change the object")
        expect_equal(f"game.o after a change of {what}", (case.project / "game.o").read_bytes(), fresh)


def test_a_missing_header_fails_the_compile():
    case = Case("missing", {"game.h": HEADER, "game.c": SOURCE})
    case.settle(*FLAGS, "game.c")
    (case.project / "game.h").unlink()
    (case.project / "game.o").unlink()
    done = case.gcc(*FLAGS, "game.c", expect=1)
    if "game.h" not in done.stderr or (case.project / "game.o").exists():
        raise AssertionError(f"no error for the missing header, or an object made:\n{done.stderr}")


def test_what_the_memo_cannot_repeat_is_never_kept():
    """Messages must show on every compile; a compile that failed or reads
    the clock must run every time."""
    cases = [
        ("warning", '#warning "check the palette"\nint x;\n', 0, "check the palette"),
        ("error", "int x = ;\n", 1, "error"),
        ("clock", 'const char *built = __TIME__;\n', 0, None),
    ]
    for name, text, status, message in cases:
        case = Case("kept-" + name, {"game.c": text})
        for round in range(3):
            before = case.ccache_runs()
            done = case.gcc(*FLAGS, "game.c", expect=status)
            if message and message not in done.stderr:
                raise AssertionError(f"{name}: round {round} did not show {message!r}:\n{done.stderr}")
            if round and case.ccache_runs() == before:
                raise AssertionError(f"{name}: round {round} was answered from the memo")
        expect_equal(f"{name}: memo entries", case.entries(), [])
        case.check_left_nothing()


def test_a_damaged_memo_is_compiled_over():
    case = Case("damaged", {"game.h": HEADER, "game.c": SOURCE})
    case.settle(*FLAGS, "game.c")
    fresh = case.reference(*FLAGS, "game.c", output="game.o")
    [entry] = case.entries()
    whole = entry.read_bytes()
    damages = [
        ("cut short", whole[:-10]),
        ("empty", b""),
        ("object size wrong", whole.replace(b"\n%d\n" % len(fresh), b"\n%d\n" % (len(fresh) + 1))),
        ("a fingerprint changed", whole.replace(whole[whole.index(b"\n", 24) + 1:][:4], b"0000", 1)),
        ("not a memo", b"\x7fELF" + whole),
    ]
    for what, damaged in damages:
        if damaged == whole:
            raise AssertionError(f"{what}: the damage changed nothing")
        entry.write_bytes(damaged)
        (case.project / "game.o").unlink()
        case.gcc(*FLAGS, "game.c")
        expect_equal(f"game.o with a memo {what}", (case.project / "game.o").read_bytes(), fresh)


def test_the_memo_sweeps_out_what_nobody_used():
    """Once a day a store removes entries unused for 30 days and temporaries
    a killed compile left; an entry a compile used stays however old."""
    for swept_ago, swept in ((2, True), (0.5, False)):
        case = Case(f"sweep-{swept}", {"game.h": HEADER, "game.c": SOURCE, "other.c": SOURCE})
        case.settle(*FLAGS, "game.c")
        [used] = case.entries()
        day = 24 * 60 * 60
        now = time.time()
        planted = {"a" * 64: 40, "b" * 64 + ".Xy12Zz": 2, "c" * 64: 20, "d" * 64 + ".Qr34St": 0.5}
        for name, days in planted.items():
            (case.memo() / name).write_bytes(b"planted")
            os.utime(case.memo() / name, (now - days * day, now - days * day))
        os.utime(used, (now - 40 * day, now - 40 * day))
        (case.memo() / ".swept").touch()
        os.utime(case.memo() / ".swept", (now - swept_ago * day, now - swept_ago * day))
        (case.project / "game.o").unlink()
        case.gcc(*FLAGS, "game.c")  # answered from the memo: the entry counts as used
        case.settle(*FLAGS, "other.c")  # kept: the sweep runs
        left = sorted(p.name for p in case.memo().iterdir() if p.name in planted)
        wanted = sorted(["c" * 64, "d" * 64 + ".Qr34St"] if swept else planted)
        expect_equal(f"planted files left, last sweep {swept_ago} days ago", left, wanted)
        if not used.exists():
            raise AssertionError("the sweep removed an entry a compile had just used")


def test_the_memo_works_without_ccache():
    """A kit whose ccache is gone still answers unchanged compiles from the
    memo, and compiles the rest with the compiler alone."""
    case = Case("no-ccache", {"game.h": HEADER, "game.c": SOURCE})
    kit = case.root / "kit"
    shutil.copytree(KIT, kit, symlinks=True)
    toolchain = kit / "lib" / "toolchain"
    tools = dict(line.split(" ", 1) for line in toolchain.read_text().splitlines())
    # The compiler, behind a recorder of each time it runs.
    log = case.root / "compiler-runs"
    recorder = case.root / "recorder"
    # Compiles only: the memo asks the driver what it would run (-###).
    recorder.write_text(f"#!{sys.executable}\nimport os, sys\n"
                        f"if '-###' not in sys.argv:\n    open({str(log)!r}, 'a').write('run\\n')\n"
                        f"os.execv({tools['gcc']!r}, [{tools['gcc']!r}] + sys.argv[1:])\n")
    recorder.chmod(0o755)
    tools["gcc"] = str(recorder)
    tools["ccache"] = str(case.root / "no-ccache-here")
    toolchain.write_text("".join(f"{name} {path}\n" for name, path in tools.items()))
    gcc = str(kit / "bin" / "gcc")
    runs = lambda: len(log.read_text().splitlines()) if log.exists() else 0
    run = lambda: subprocess.run([gcc, *FLAGS, "game.c"], cwd=case.project, env=case.env(),
                                 capture_output=True, text=True, check=True)
    run()
    run()
    expect_equal("memo entries without ccache", len(case.entries()), 1)
    before = runs()
    (case.project / "game.o").unlink()
    run()
    expect_equal("compiler runs for an unchanged source", runs(), before)
    fresh = case.reference(*FLAGS, "game.c", output="game.o")
    expect_equal("game.o from the memo without ccache", (case.project / "game.o").read_bytes(), fresh)
    case.write("game.h", HEADER.replace("11", "12"))
    run()
    expect_equal("compiler runs after a header edit", runs(), before + 1)
    expect_equal("ccache runs", case.ccache_runs(), 0)


def test_cache_off_keeps_no_memo():
    case = Case("off", {"game.h": HEADER, "game.c": SOURCE})
    for _ in range(2):
        case.gcc(*FLAGS, "game.c", VORNAKIT_CCACHE="0")
    expect_equal("memo entries with VORNAKIT_CCACHE=0", case.entries(), [])


def main():
    return run_tests(globals())


if __name__ == "__main__":
    sys.exit(main())
