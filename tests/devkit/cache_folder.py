"""ccache's folder under drive C's gcc is never a way in: a folder that is
not the user's own, that others can write, or that is reached through
someone else's link is not used, and a cache that cannot be used never
fails a build. CCACHE_DISABLE is heard; the compile ends when the compiler
does; the compiler's messages stay plain text.

The cases with another user need root (as CI runs) and setpriv; without
them they are skipped, and say so.

usage: cache_folder.py KIT CCACHE WORK [unittest options]
"""
import atexit
import os
import pathlib
import pty
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

from cache_sound import GAME, KIT, Run, write

FLAGS = ["-c", "-O2", "-Iinc"]
FILES = {"game.c": GAME, "inc/level.h": "#define BONUS 7\n"}
SETPRIV = shutil.which("setpriv")
ROOT = os.geteuid() == 0 and SETPRIV


def unused_uid(start):
    uid = start
    while True:
        try:
            pwd.getpwuid(uid)
            uid += 1
        except KeyError:
            return uid


VICTIM = unused_uid(54321)
ATTACKER = unused_uid(VICTIM + 1)
_shared = None


def shared_place():
    """A folder another user can reach, with a copy of the kit in it: the
    build tree may sit where only root can go (a checkout under /root)."""
    global _shared
    if _shared is None:
        _shared = pathlib.Path(tempfile.mkdtemp(prefix="vornakit-cache-folder-"))
        atexit.register(shutil.rmtree, _shared, True)
        _shared.chmod(0o755)
        shutil.copytree(KIT, _shared / "kit", symlinks=True)
    return _shared, _shared / "kit"


def gcc(run, args=FLAGS + ["game.c"], env=None, user=None, timeout=120, **kw):
    environment = dict(run.env({}), PWD=str(run.project))
    for key, value in (env or {}).items():
        if value is None:
            environment.pop(key, None)
        else:
            environment[key] = value
    command = [str(run.kit / "bin" / "gcc"), *args]
    if user is not None:
        command = [SETPRIV, f"--reuid={user}", f"--regid={user}", "--clear-groups", "--"] + command
    return subprocess.run(command, cwd=run.project, env=environment, capture_output=True, text=True,
                          timeout=timeout, **kw)


def plain_object(name):
    plain = Run(name, FILES, False)
    done = gcc(plain)
    assert done.returncode == 0, done.stderr
    return (plain.project / "game.o").read_bytes()


def recorder_kit(root, extra=""):
    """A copy of the kit whose compiler notes each compile it runs."""
    kit = root / "kit"
    shutil.rmtree(kit, ignore_errors=True)
    shutil.copytree(KIT, kit, symlinks=True)
    toolchain = kit / "lib" / "toolchain"
    tools = dict(line.split(" ", 1) for line in toolchain.read_text().splitlines())
    log = root / "compiles"
    recorder = root / "recorder"
    write(recorder, f"#!{sys.executable}\nimport os, sys\n"
                    f"if '-###' not in sys.argv:\n    open({str(log)!r}, 'a').write('run\\n')\n{extra}"
                    f"os.execv({tools['gcc']!r}, [{tools['gcc']!r}] + sys.argv[1:])\n", 0o755)
    tools["gcc"] = str(recorder)
    return kit, toolchain, tools, log


def compiles(log):
    return len(log.read_text().splitlines()) if log.exists() else 0


def files_below(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*")) if folder.exists() else []


class CacheFolder(unittest.TestCase):
    def one_warning(self, done, what):
        lines = [line for line in done.stderr.splitlines() if line.strip()]
        self.assertEqual(done.returncode, 0, f"{what}: {done.stderr}")
        self.assertTrue(len(lines) == 1 and "cache" in lines[0], f"{what}: one warning about the cache, got {lines}")

    def test_a_cache_that_cannot_be_used_never_fails_a_build(self):
        cases = [
            ("relative CCACHE_DIR", {"CCACHE_DIR": "cache-here"}, None),
            ("CCACHE_DIR a file", {"CCACHE_DIR": "{root}/a-file"}, None),
            ("CCACHE_DIR through ..", {"CCACHE_DIR": "{root}/roots/../cache"}, None),
            ("HOME=/ for a user", {"HOME": "/", "CCACHE_DIR": None, "XDG_CACHE_HOME": None}, VICTIM),
            ("HOME=/nonexistent for a user", {"HOME": "/nonexistent", "CCACHE_DIR": None,
                                              "XDG_CACHE_HOME": None}, VICTIM),
            ("CCACHE_DIR another user's", {"CCACHE_DIR": "{root}/roots"}, VICTIM),
        ]
        wanted = plain_object("unusable")
        for what, env, user in cases:
            with self.subTest(what):
                if user is not None and not ROOT:
                    print(f"skip {what}: needs root and setpriv")
                    continue
                name = "unusable-" + "".join(c for c in what if c.isalnum())
                if user is None:
                    run = Run(name, FILES, True)
                else:
                    base, kit = shared_place()
                    run = Run(name, FILES, True, kit=kit, base=base)
                write(run.root / "a-file", "not a folder")
                (run.root / "roots").mkdir()
                if user is not None:
                    for folder in (run.root, run.project, run.tmp):
                        folder.chmod(0o777)
                env = {key: value.format(root=run.root) if value else value for key, value in env.items()}
                before = sorted(p.name for p in run.project.iterdir())
                self.one_warning(gcc(run, env=env, user=user), what)
                self.assertEqual((run.project / "game.o").read_bytes(), wanted)
                after = sorted(p.name for p in run.project.iterdir())
                self.assertEqual(set(after) - set(before), {"game.o"}, "new in the project")
                self.assertEqual(files_below(run.root / "roots"), [], "a cache where none may be")

    def test_a_folder_others_can_reach_into_is_not_used(self):
        """Another user's folder, one others can write to, one reached through
        another user's link: none is read or written."""
        if not ROOT:
            print("skip test_a_folder_others_can_reach_into_is_not_used: needs root and setpriv")
            return
        wanted = plain_object("reachable")
        for variant in ("another user's", "writable by all", "through their link", "below a writable folder"):
            with self.subTest(variant):
                run = Run("reachable-" + "".join(c for c in variant if c.isalnum()), FILES, True)
                # A real cache for this very command, made by us first.
                for _ in range(2):
                    self.assertEqual(gcc(run).returncode, 0)
                made = run.root / "cache"
                named = folder = run.root / "theirs" / "cache"
                shutil.copytree(made, folder)
                if variant == "another user's":
                    for path in [folder, *folder.rglob("*")]:
                        os.lchown(path, ATTACKER, ATTACKER)
                elif variant == "writable by all":
                    folder.chmod(0o777)
                elif variant == "through their link":
                    named = run.root / "link"
                    named.symlink_to(folder)
                    os.lchown(named, ATTACKER, ATTACKER)
                else:
                    (run.root / "theirs").chmod(0o777)
                listed = files_below(folder)
                (run.project / "game.o").unlink()
                self.one_warning(gcc(run, env={"CCACHE_DIR": str(named)}, timeout=30), variant)
                self.assertEqual((run.project / "game.o").read_bytes(), wanted)
                self.assertEqual(files_below(folder), listed, "the folder was written")

    def test_ccache_disable_compiles_without_it(self):
        run = Run("disable", FILES, True)
        run.kit, toolchain, tools, log = recorder_kit(run.root)
        toolchain.write_text("".join(f"{tool} {path}\n" for tool, path in tools.items()))
        for _ in range(2):
            self.assertEqual(gcc(run).returncode, 0)
        before = compiles(log)
        (run.project / "game.o").unlink()
        self.assertEqual(gcc(run).returncode, 0)
        self.assertEqual(compiles(log), before, "an unchanged compile was not a cache hit")
        for value in ("1", "true"):
            (run.project / "game.o").unlink()
            done = gcc(run, env={"CCACHE_DISABLE": value})
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(compiles(log), before + 1, f"CCACHE_DISABLE={value} answered from the cache")
            before += 1

    def test_the_compile_ends_when_the_compiler_ends(self):
        """A process the compiler leaves behind holding its stderr open must
        not hold the build."""
        run = Run("leftover", FILES, True)
        pid_file, ended = run.root / "leftover.pid", run.root / "leftover.ended"
        extra = (f"if os.fork() == 0:\n    os.setsid()\n    open({str(pid_file)!r}, 'w').write(str(os.getpid()))\n"
                 f"    import time\n    time.sleep(30)\n    open({str(ended)!r}, 'w').close()\n    os._exit(0)\n")
        run.kit, toolchain, tools, log = recorder_kit(run.root, extra)
        toolchain.write_text("".join(f"{tool} {path}\n" for tool, path in tools.items()))
        with open(run.root / "said", "w+") as said:
            environment = dict(run.env({}), PWD=str(run.project))
            done = subprocess.run([str(run.kit / "bin" / "gcc"), *FLAGS, "game.c"], cwd=run.project,
                                  env=environment, stdout=said, stderr=said, timeout=120)
        waited = ended.exists()
        try:
            os.kill(int(pid_file.read_text()), 9)
        except (ProcessLookupError, ValueError, FileNotFoundError):
            pass
        self.assertEqual(done.returncode, 0, (run.root / "said").read_text())
        self.assertFalse(waited, "the build waited for what the compiler left running")

    def test_messages_are_plain_text(self):
        """On a terminal, gcc's messages carry no colour of their own, through
        the cache or not; a project's own -fdiagnostics-color still counts."""
        run = Run("plain-messages", {"game.c": "#warning look here\nint x;\n"}, True)
        cases = [
            ("through the cache", FLAGS + ["game.c"], {}, False),
            ("again, from the cache", FLAGS + ["game.c"], {}, False),
            ("without it", FLAGS + ["game.c"], {"VORNAKIT_CCACHE": "0"}, False),
            ("a link", ["game.c", "-o", "game.elf"], {}, False),
            ("the project's own colour", FLAGS + ["-fdiagnostics-color=always", "game.c"], {}, True),
        ]
        for what, args, env, coloured in cases:
            with self.subTest(what):
                leader, follower = pty.openpty()
                try:
                    environment = dict(run.env({}), TERM="xterm", **env)
                    environment.pop("NO_COLOR", None)
                    environment.pop("GCC_COLORS", None)
                    subprocess.run([str(run.kit / "bin" / "gcc"), *args], cwd=run.project, env=environment,
                                   stderr=follower, stdout=subprocess.DEVNULL, timeout=120)
                    os.close(follower)
                    text = b""
                    while True:
                        try:
                            chunk = os.read(leader, 4096)
                        except OSError:
                            break
                        if not chunk:
                            break
                        text += chunk
                finally:
                    os.close(leader)
                self.assertIn(b"look here", text)
                self.assertEqual(b"\x1b[" in text, coloured, f"colour {'missing' if coloured else 'added'}")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
