"""A project folder the user may not write: the clean-up, the tools and
copy /b each say what they could not do, the build ends with status 1,
and the folder comes out exactly as it went in."""
import os
import subprocess
import unittest

import harness
from harness import ARCHIVE, MULTISOURCE

NOBODY = 65534


def as_user():
    """Root writes anywhere; drop to nobody so permissions mean something."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)


def open_up(root):
    """Let nobody reach and run the workspace, as any user reaches theirs."""
    for folder, dirs, files in os.walk(root):
        os.chmod(folder, 0o755)
        for name in files:
            path = os.path.join(folder, name)
            os.chmod(path, os.stat(path).st_mode | 0o444)


def lock(folder):
    for path, dirs, _ in os.walk(folder):
        os.chmod(path, 0o555)


class ReadOnlyTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        # The build tree must be reachable by nobody (a checkout under a
        # private home folder is not); otherwise there is nothing to learn.
        open_up(self.ws.root)
        for path in (harness.program(ARCHIVE), harness.FIXTURE, harness.INTERPRET):
            probe = subprocess.run(["test", "-x", path], preexec_fn=as_user)
            if probe.returncode != 0:
                self.skipTest("%s cannot be run by another user" % path)

    def prepare(self, name):
        ws = self.ws
        (ws.archive_project if name == ARCHIVE else ws.multisource_project)()
        # Leftovers of an earlier build, which the clean-up cannot remove now.
        for old in ("tvq.gba", "main.o", "main.elf", "game.sav"):
            harness.write(os.path.join(ws.project, old), "from the last build: " + old)
        open_up(ws.root)
        harness.write(ws.log, "")
        os.chmod(ws.log, 0o666)
        lock(ws.project)

    def test_build_in_a_read_only_folder(self):
        for name in (ARCHIVE, MULTISOURCE):
            with self.subTest(program=name):
                self.fresh()
                self.prepare(name)
                before = harness.snapshot(self.ws.project)
                result = self.ws.run(name, preexec=as_user)
                self.assertNoCrash(result)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(harness.snapshot(self.ws.project), before)
                self.assertIn(b"del: cannot delete", result.stderr)
                self.assertIn(b"Permission denied", result.stderr)
                self.assertIn(b"tvq.gba", result.stderr)
                self.assertIn(b"Compilation failed.", result.stdout)

    def test_copy_into_a_read_only_folder(self):
        ws = self.ws
        os.makedirs(ws.project)
        harness.write(os.path.join(ws.project, "a.bin"), b"a" * 1000)
        harness.write(os.path.join(ws.project, "old.gba"), b"old image")
        open_up(ws.root)
        lock(ws.project)
        before = harness.snapshot(ws.project)
        for line in ("copy /b a.bin+a.bin new.gba", "copy /b a.bin+a.bin old.gba"):
            with self.subTest(line=line):
                result = ws.interpret(line, preexec=as_user)
                self.assertNoCrash(result)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"copy: cannot create target", result.stderr)
                self.assertNotIn(b"copied", result.stdout)
                self.assertEqual(harness.snapshot(ws.project), before)


if __name__ == "__main__":
    unittest.main()
