"""Every pause returns when standard input is not a keyboard: at end of
file, with bytes waiting in a pipe, closed, or something unreadable."""
import os
import subprocess
import unittest

import harness
from harness import ARCHIVE, MULTISOURCE


def stdin_kinds(root):
    """(name, make) pairs; make() gives what to pass as stdin and a closer."""
    def devnull():
        return subprocess.DEVNULL, None

    def pipe(data):
        def make():
            r, w = os.pipe()
            os.write(w, data)
            os.close(w)
            return r, lambda: os.close(r)
        return make

    def folder():
        fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
        return fd, lambda: os.close(fd)

    return [("end of file", devnull),
            ("empty pipe", pipe(b"")),
            ("pipe with bytes", pipe(b"y\nn\n" * 4)),
            ("one byte for several pauses", pipe(b"x")),
            ("a folder", folder),
            ("closed", None)]


class InputTest(harness.TestCase):
    def run_with(self, make, name, **env):
        stdin, closer = make() if make else (None, None)
        preexec = (lambda: os.close(0)) if make is None else None
        try:
            return self.ws.run(name, stdin=stdin, preexec=preexec, env=self.ws.env(**env))
        finally:
            if closer:
                closer()

    def test_every_pause_returns(self):
        # (program, fixture faults, status, what the one report says or None)
        runs = [(ARCHIVE, {}, 0, None),
                (ARCHIVE, {"FIXTURE_FAIL": "gcc"}, 1, b"Compilation failed."),
                (ARCHIVE, {"FIXTURE_FAIL": "objcopy"}, 1, b"There are problems with main.elf."),
                (MULTISOURCE, {}, 0, None),
                (MULTISOURCE, {"FIXTURE_FAIL": "gcc"}, 1, b"Compilation failed.")]
        for kind, make in stdin_kinds(self.ws.root):
            for name, faults, status, report in runs:
                with self.subTest(stdin=kind, program=name, faults=faults):
                    self.fresh()
                    if name == ARCHIVE:
                        self.ws.archive_project()
                    else:
                        self.ws.multisource_project()
                    result = self.run_with(make, name, **faults)
                    self.assertNoCrash(result)
                    self.assertEqual(result.returncode, status, result.stderr)
                    self.assertEqual(result.stdout.count(harness.FINAL_PROMPT), 1)
                    if report:
                        self.assertIn(report, result.stdout)
                        self.assertFalse(os.path.exists(os.path.join(self.ws.project, "tvq.gba")))
                    else:
                        self.assertTrue(os.path.exists(os.path.join(self.ws.project, "tvq.gba")))

    def test_pause_takes_one_byte_only(self):
        # Two pauses in one line each take one byte; the third byte stays.
        r, w = os.pipe()
        os.write(w, b"abc")
        os.close(w)
        try:
            result = self.ws.interpret("pause && pause", cwd=self.ws.root, stdin_fd=r)
            rest = os.read(r, 10)
        finally:
            os.close(r)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.count(harness.FINAL_PROMPT), 2)
        self.assertEqual(rest, b"c")


if __name__ == "__main__":
    unittest.main()
