"""Through drive C's gcc, ccache answers an unchanged compile and never a
changed one: each class of change a project makes between two builds gives
the object a compile without the cache makes; a compile that fails or warns
says so every time.

usage: cache_changes.py KIT CCACHE WORK [unittest options]
"""
import subprocess
import sys
import unittest

from cache_sound import CCACHE, Run

FLAGS = ["-c", "-O2", "-mthumb", "-mthumb-interwork"]
HEADER = "#define LEVEL 11\nint scaled(int);\n"
GAME = """#include "game.h"
#include <level.h>
#ifdef LEVEL2
int two = 2;
#endif
int scaled(int x) { return x * LEVEL + BONUS; }
"""
FILES = {"game.h": HEADER, "game.c": GAME, "inc/level.h": "#define BONUS 7\n",
         "my in#c$/level.h": "#define BONUS 5\n", "other/level.h": "#define BONUS 9\n"}


def ccache_runs(run):
    """How many compiles ccache saw in the run's cache: hits, misses and all."""
    if not (run.root / "cache").exists():
        return {}
    text = subprocess.run([str(CCACHE), "--print-stats"], env=run.env({}), capture_output=True, text=True,
                          check=True).stdout
    return {key: int(value) for key, value in (line.split("\t") for line in text.splitlines() if "\t" in line)
            if value.isdigit()}


def hits(run):
    counts = ccache_runs(run)
    return counts.get("direct_cache_hit", 0) + counts.get("preprocessed_cache_hit", 0)


def reference(run, args, env, output="game.o"):
    """The object a compile without the cache makes of the files now."""
    target = run.project / output
    kept = target.read_bytes() if target.exists() else None
    status, said = run.gcc(args, env=dict(env, VORNAKIT_CCACHE="0"))
    assert status == 0, said
    made = target.read_bytes()
    if kept is not None:
        target.write_bytes(kept)
    return made


# what | args, env before | the change to the files | args, env after
CHANGES = [
    ("the source", FLAGS + ["-Iinc", "game.c"], {}, ("game.c", GAME.replace("x *", "x +")), None, None),
    ("an included header of the same size", FLAGS + ["-Iinc", "game.c"], {},
     ("game.h", HEADER.replace("11", "12")), None, None),
    ("a header found through -I", FLAGS + ["-Iinc", "game.c"], {}, ("inc/level.h", "#define BONUS 8\n"),
     None, None),
    ("an option", FLAGS + ["-Iinc", "game.c"], {}, None, FLAGS + ["-O0", "-Iinc", "game.c"], None),
    ("a macro on the command line", FLAGS + ["-Iinc", "game.c"], {}, None,
     FLAGS + ["-DLEVEL2", "-Iinc", "game.c"], None),
    ("an -I folder that comes first", FLAGS + ["-Iinc", "game.c"], {}, None,
     FLAGS + ["-Iother", "-Iinc", "game.c"], None),
    ("CPATH", FLAGS + ["game.c"], {"CPATH": "inc"}, None, None, {"CPATH": "other"}),
    ("C_INCLUDE_PATH", FLAGS + ["game.c"], {"C_INCLUDE_PATH": "inc"}, None, None, {"C_INCLUDE_PATH": "other"}),
    # gcc escapes these in its dependency list.
    ("a header in a folder named with a blank, # and $", FLAGS + ["-Imy in#c$", "game.c"], {},
     ("my in#c$/level.h", "#define BONUS 6\n"), None, None),
]


class EveryChangeIsCompiled(unittest.TestCase):
    def test_an_unchanged_compile_is_a_cache_hit(self):
        """The other cases mean something only if the cache answers at all."""
        # The kit's own headers over the C library's: named "bin/../include"
        # on the line and "include" in the compiler's list, one file.
        files = {**FILES, "libc.c": "#include <stdio.h>\n#include <string.h>\n"
                                    "int say(const char *s) { return puts(s) + (int)strlen(s); }\n"}
        run = Run("unchanged", files, True)
        for args, output in ((FLAGS + ["-Iinc", "game.c"], "game.o"),
                             (FLAGS + ["-Iinc", "game.c", "-o", "sub/named.o"], "sub/named.o"),
                             (FLAGS + ["libc.c"], "libc.o")):
            (run.project / output).parent.mkdir(exist_ok=True)
            for _ in range(2):
                self.assertEqual(run.gcc(args)[0], 0)
            before = ccache_runs(run)
            (run.project / output).unlink()
            status, said = run.gcc(args)
            self.assertEqual(status, 0, said)
            after = ccache_runs(run)
            # One call of ccache, answered: not compiled again over the entry.
            self.assertEqual(hits(run), before.get("direct_cache_hit", 0) + before.get("preprocessed_cache_hit", 0) + 1,
                             f"an unchanged compile of {output} missed the cache")
            self.assertEqual(after.get("recache", 0), before.get("recache", 0),
                             f"an unchanged compile of {output} was compiled again over its entry")
            self.assertEqual((run.project / output).read_bytes(), reference(run, args, {}, output))
        self.assertEqual(sorted(p.name for p in run.tmp.iterdir()), [], "temporaries left")

    def test_a_change_is_compiled(self):
        for number, (what, args, env, change, args_after, env_after) in enumerate(CHANGES):
            with self.subTest(what):
                args_after, env_after = args_after or args, env if env_after is None else env_after
                run = Run(f"change-{number}", FILES, True)
                for _ in range(2):
                    status, said = run.gcc(args, env=env)
                    self.assertEqual(status, 0, said)
                old = (run.project / "game.o").read_bytes()
                if change:
                    (run.project / change[0]).write_text(change[1])
                (run.project / "game.o").unlink()
                status, said = run.gcc(args_after, env=env_after)
                self.assertEqual(status, 0, said)
                fresh = reference(run, args_after, env_after)
                self.assertNotEqual(fresh, old, f"{what}: the fixture's change does not change the object")
                self.assertEqual((run.project / "game.o").read_bytes(), fresh, f"a stale object after {what}")

    def test_a_missing_header_fails_the_compile(self):
        run = Run("missing", {"game.h": HEADER, "game.c": '#include "game.h"\nint x = LEVEL;\n'}, True)
        for _ in range(2):
            self.assertEqual(run.gcc(FLAGS + ["game.c"])[0], 0)
        (run.project / "game.h").unlink()
        (run.project / "game.o").unlink()
        status, said = run.gcc(FLAGS + ["game.c"])
        self.assertEqual(status, 1, said)
        self.assertIn("game.h", said)
        self.assertFalse((run.project / "game.o").exists(), "an object from the cache for a failed compile")

    def test_messages_show_every_time(self):
        cases = [("warning", '#warning "check the palette"\nint x;\n', 0, "check the palette"),
                 ("error", "int x = ;\n", 1, "error")]
        for name, text, wanted, message in cases:
            with self.subTest(name):
                run = Run("said-" + name, {"game.c": text}, True)
                plain = run.gcc(FLAGS + ["game.c"], env={"VORNAKIT_CCACHE": "0"})
                self.assertIn(message, plain[1])
                (run.project / "game.o").unlink(missing_ok=True)
                for round in range(3):
                    self.assertEqual(run.gcc(FLAGS + ["game.c"]), plain, f"round {round}")
                self.assertEqual((run.project / "game.o").exists(), wanted == 0)

    def test_a_header_named_in_another_letter_case(self):
        """TYPES.H for types.h, as Windows finds it: an unchanged compile is
        a hit, an edit of types.h compiles again, a second spelling beside
        it fails the compile as it does without the cache."""
        run = Run("letter-case", {"main.c": '#include "TYPES.H"\nint level = LEVEL;\n',
                                  "types.h": "#define LEVEL 11\n"}, True)
        args = FLAGS + ["main.c"]
        for _ in range(2):
            self.assertEqual(run.gcc(args)[0], 0)
        before = hits(run)
        (run.project / "main.o").unlink()
        self.assertEqual(run.gcc(args)[0], 0)
        self.assertEqual(hits(run), before + 1, "the unchanged compile missed the cache")
        (run.project / "types.h").write_text("#define LEVEL 12\n")
        self.assertEqual(run.gcc(args)[0], 0)
        self.assertEqual((run.project / "main.o").read_bytes(), reference(run, args, {}, "main.o"))
        (run.project / "Types.h").write_text("#define LEVEL 13\n")
        status, said = run.gcc(args)
        self.assertEqual(status, 1, said)
        self.assertIn("types.h", said)
        self.assertIn("Types.h", said)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
