"""The reliability suite's projects and checks, over the shared harness
(tests/harness): what a run may change in a project folder, the images the
fixture tools make of its projects, the interpreter stand-in."""
import fnmatch
import hashlib
import os
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))

import vornakit_harness as vh  # noqa: E402
from vornakit_harness import (ARCHIVE, MULTISOURCE, MULTISOURCES, TIMEOUT, parse_log,  # noqa: E402,F401
                              quiet_child, read, write)

BIN = os.environ.get("VORNAKIT_BIN", "")
FIXTURE = vh.FIXTURE
INTERPRET = os.environ.get("RELIABILITY_INTERPRET", "")

# What the pipelines may make or delete in a project folder; everything else
# must come out of a run byte for byte as it went in.
PIPELINE_PATTERNS = ["*.gba", "*.o", "*.elf", "*.sav", "tvqgba.gbfs"]
FINAL_PROMPT = vh.PROMPT.encode()
ROMSIZE = 4096


def program(name):
    return os.path.join(BIN, name)


def pipeline_owned(relpath):
    name = os.path.basename(relpath).lower()
    return os.sep not in relpath and any(fnmatch.fnmatchcase(name, p) for p in PIPELINE_PATTERNS)


def snapshot(root):
    """{relative path: what it is and holds}, without following links."""
    result = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                result[rel] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                result[rel] = ("dir", stat.S_IMODE(info.st_mode))
            elif stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    result[rel] = ("file", hashlib.sha256(f.read()).hexdigest(),
                                   stat.S_IMODE(info.st_mode))
            else:
                result[rel] = ("other", stat.S_IFMT(info.st_mode))
    return result


def make_tool(path):
    vh.install_tool(FIXTURE, path)


class Workspace(vh.Workspace):
    """A temporary folder with drive C (the fixture toolchain) and projects."""

    def __init__(self, name="vk rel"):
        super().__init__(FIXTURE, prefix="vornakit-reliability-", drive="drive c", project=name)

    def env(self, **extra):
        # Images of a few blocks, unless a case asks for another size; tools
        # silent on success, as the real ones are.
        extra.setdefault("FIXTURE_ROMSIZE", str(ROMSIZE))
        extra.setdefault("FIXTURE_QUIET", "1")
        return super().env(**extra)

    def archive_project(self, folder=None):
        folder = folder or self.project
        write(os.path.join(folder, "main.c"), "int main(void) { return 0; }\n")
        write(os.path.join(folder, "ee.dat"), b"EEPROM_V124\0" + bytes(range(20)))
        write(os.path.join(folder, "lz", "a.lz"), b"first data file\n")
        write(os.path.join(folder, "lz", "B.lz"), b"second data file\n")
        make_tool(os.path.join(folder, "lz", "tools", "gbfs"))
        make_tool(os.path.join(folder, "lz", "tools", "padbin"))
        return folder

    def multisource_project(self, folder=None):
        folder = folder or self.project
        for source in MULTISOURCES:
            write(os.path.join(folder, source), "/* %s */\n" % source)
        write(os.path.join(folder, "ee.dat"), b"EEPROM_V124\0" + bytes(range(20)))
        return folder

    def run(self, name, cwd=None, stdin=subprocess.DEVNULL, env=None, preexec=None, **kw):
        """Runs a program to its end; stdout and stderr captured unless given."""
        return vh.run([program(name)], cwd or self.project, env or self.env(), stdin=stdin,
                      preexec=preexec, **kw)

    def interpret(self, *lines, cwd=None, env=None, preexec=None, stdin_fd=None, timeout=TIMEOUT):
        """Runs command lines through the interpreter stand-in alone."""
        return vh.run([INTERPRET, *lines], cwd or self.project, env or self.env(),
                      stdin=subprocess.DEVNULL if stdin_fd is None else stdin_fd,
                      timeout=timeout, preexec=preexec)


def filled_rom(project, romsize):
    """objcopy's image of main.c, filled out to romsize as FIXTURE_ROMSIZE asks."""
    return vh.rom(vh.elf([vh.obj("main.c", read(os.path.join(project, "main.c")))]), romsize)


def expected_archive_image(project, romsize=ROMSIZE):
    """What the fixture tools and copy /b make of an archive project."""
    rom = vh.padded(filled_rom(project, romsize))
    lz = os.path.join(project, "lz")
    # ASCII names only: the order of other bytes is the interpreter's business.
    names = sorted((n for n in os.listdir(lz) if n.lower().endswith(".lz")),
                   key=lambda n: (n.lower(), n))
    gbfs = vh.gbfs([("lz/" + n, read(os.path.join(lz, n))) for n in names])
    return vh.stamped(rom + gbfs + read(os.path.join(project, "ee.dat")))


def expected_multisource_image(project, romsize=ROMSIZE):
    # *.o in name order, as the interpreter expands it.
    objects = sorted(MULTISOURCES, key=lambda s: (s[:-2] + ".o").lower())
    elf = vh.elf([vh.obj(s, read(os.path.join(project, s))) for s in objects])
    return vh.stamped(vh.rom(elf, romsize) + read(os.path.join(project, "ee.dat")))


class TestCase(unittest.TestCase):
    """Gives each test a fresh workspace and the checks every case shares."""

    def setUp(self):
        for what, path in (("VORNAKIT_BIN", program(ARCHIVE)), ("VORNAKIT_FIXTURE", FIXTURE)):
            if not path or not os.path.exists(path):
                self.fail("%s does not lead to a built program (%r)" % (what, path))
        self.fresh()

    def fresh(self):
        """A new workspace, for each round of a table of cases."""
        self.ws = Workspace()
        self.addCleanup(self.ws.close)
        return self.ws

    def assertNoCrash(self, result):
        """Ended by exit, not by a signal; no core file left."""
        self.assertGreaterEqual(result.returncode, 0,
                                "ended by signal %d" % -result.returncode)
        for folder, _, files in os.walk(self.ws.root):
            self.assertFalse([f for f in files if f == "core" or f.startswith("core.")],
                             "core file in %s" % folder)

    def assertOnlyPipelineFilesChanged(self, before, after):
        for rel, what in before.items():
            if not pipeline_owned(rel):
                self.assertEqual(after.get(rel), what, "changed or removed: %s" % rel)
        for rel in after:
            if rel not in before:
                self.assertTrue(pipeline_owned(rel), "made outside the pipeline's names: %s" % rel)

    def assertNoTemporaries(self, folder):
        """copy /b writes .<target>.XXXXXX beside the target; none may stay."""
        left = [n for n in os.listdir(folder) if n.startswith(".") and ".gba." in n]
        self.assertEqual(left, [], "temporary files left in %s" % folder)
