"""Standard output to a file, a pipe, a pipe that closes early, or nowhere:
the build runs to its end, the status is the usual one, logs stay plain."""
import os
import subprocess
import unittest

import harness
from harness import ARCHIVE, MULTISOURCE


class OutputTest(harness.TestCase):
    def prepare(self, name):
        if name == ARCHIVE:
            self.ws.archive_project()
            return harness.expected_archive_image
        self.ws.multisource_project()
        return harness.expected_multisource_image

    def assertBuilt(self, name, expected):
        tvq = os.path.join(self.ws.project, "tvq.gba")
        self.assertTrue(os.path.exists(tvq), "no tvq.gba")
        self.assertEqual(harness.read(tvq), expected(self.ws.project))
        self.assertEqual(len(self.ws.called("gbafix")), 1)
        for leftover in ("main.gba", "main.o", "main.elf"):
            self.assertFalse(os.path.exists(os.path.join(self.ws.project, leftover)), leftover)
        self.assertNoTemporaries(self.ws.project)

    def test_file_holds_plain_text_and_build_completes(self):
        for name in (ARCHIVE, MULTISOURCE):
            with self.subTest(program=name):
                self.fresh()
                expected = self.prepare(name)
                logpath = os.path.join(self.ws.root, "build log.txt")
                with open(logpath, "wb") as log:
                    result = self.ws.run(name, stdout=log, stderr=subprocess.STDOUT)
                self.assertNoCrash(result)
                self.assertEqual(result.returncode, 0)
                text = harness.read(logpath)
                self.assertNotIn(b"\x1b", text)
                self.assertIn(b"ROM Built!", text)
                self.assertIn(harness.FINAL_PROMPT, text)
                self.assertBuilt(name, expected)

    def test_failed_stage_to_file_reports_in_plain_text(self):
        self.ws.archive_project()
        logpath = os.path.join(self.ws.root, "log")
        with open(logpath, "wb") as log:
            result = self.ws.run(ARCHIVE, stdout=log, stderr=subprocess.STDOUT,
                                 env=self.ws.env(FIXTURE_FAIL="gcc"))
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 1)
        text = harness.read(logpath)
        self.assertNotIn(b"\x1b", text)
        self.assertIn(b"Compilation failed.", text)
        self.assertFalse(self.ws.called("objcopy"), "ran on after a failed compile")

    def test_pipe_read_to_the_end(self):
        for name in (ARCHIVE, MULTISOURCE):
            with self.subTest(program=name):
                self.fresh()
                expected = self.prepare(name)
                result = self.ws.run(name)
                self.assertNoCrash(result)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn(b"\x1b", result.stdout + result.stderr)
                self.assertBuilt(name, expected)

    def test_reader_goes_away_after_one_line(self):
        # As `vornakit | head -1`: the reader takes one line and closes the
        # pipe; the key for the final pause comes only after that, so what
        # the program writes next meets a closed pipe.
        for name in (ARCHIVE, MULTISOURCE):
            with self.subTest(program=name):
                self.fresh()
                expected = self.prepare(name)
                errpath = os.path.join(self.ws.root, "stderr")
                with open(errpath, "wb") as err:
                    child = subprocess.Popen([harness.program(name)], cwd=self.ws.project,
                                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                             stderr=err, env=self.ws.env(),
                                             preexec_fn=harness.quiet_child,
                                             start_new_session=True)
                    first = child.stdout.readline()
                    child.stdout.close()
                    child.stdin.write(b"k")
                    child.stdin.close()
                    status = child.wait(timeout=harness.TIMEOUT)
                self.assertIn(b"Vornakit", first)
                self.assertEqual(status, 0, "status %d; stderr: %r" % (status, harness.read(errpath)))
                self.assertNotIn(b"\x1b", harness.read(errpath))
                self.assertBuilt(name, expected)

    def test_reader_gone_before_start(self):
        # Every write the program makes fails; the build must not notice.
        self.ws.archive_project()
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = self.ws.run(ARCHIVE, stdout=write_end)
        finally:
            os.close(write_end)
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertBuilt(ARCHIVE, harness.expected_archive_image)

    def test_standard_output_closed(self):
        # Started with descriptor 1 closed (`>&-`): files the build opens may
        # get descriptor 1, and nothing written "to standard output" may end
        # up inside them.
        self.ws.archive_project()
        result = self.ws.run(ARCHIVE, stdout=None, preexec=lambda: os.close(1))
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertBuilt(ARCHIVE, harness.expected_archive_image)

    def test_closed_standard_streams_reach_no_file(self):
        # Run with `2>&-`, a compiler's first file would be its descriptor 2
        # and its warnings would land inside the object: each closed one of
        # 0-2 is open on /dev/null before the build opens anything. The ROM
        # stage fails on purpose, so the objects stay to be looked at.
        def closing(fds):
            return lambda: [os.close(fd) for fd in fds]
        for fds in ([2], [0], [1, 2], [0, 1, 2]):
            with self.subTest(closed=fds):
                self.fresh()
                self.ws.archive_project()
                streams = {"stdout": None if 1 in fds else subprocess.PIPE,
                           "stderr": None if 2 in fds else subprocess.PIPE}
                env = self.ws.env(FIXTURE_WARN="1", FIXTURE_FAIL="objcopy")
                result = self.ws.run(ARCHIVE, env=env, preexec=closing(fds), **streams)
                self.assertNoCrash(result)
                self.assertEqual(result.returncode, 1, result.stderr)
                source = harness.read(os.path.join(self.ws.project, "main.c"))
                obj = harness.read(os.path.join(self.ws.project, "main.o"))
                self.assertEqual(obj, harness.vh.obj("main.c", source))
                if 2 not in fds:
                    self.assertIn(b"warning: fixture warning", result.stderr)

if __name__ == "__main__":
    unittest.main()
