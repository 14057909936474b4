"""Two runs in one folder (two terminals, or an editor's build-on-save
beside a manual run): the second waits for the first, says so once on
standard error, and then runs; no lock file is left in the folder."""
import os
import select
import subprocess
import time
import unittest

import harness
from harness import ARCHIVE, MULTISOURCE

WAITING = b"another build is running in this folder; waiting for it to finish"


class TogetherTest(harness.TestCase):
    def start(self, name, **env):
        child = subprocess.Popen([harness.program(name)], cwd=self.ws.project,
                                 env=self.ws.env(**env), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 preexec_fn=harness.quiet_child, start_new_session=True)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        return child

    def read_stderr_until(self, child, text):
        seen, deadline = b"", time.monotonic() + harness.TIMEOUT
        while text not in seen:
            self.assertLess(time.monotonic(), deadline, "never said it waits: %r" % seen)
            if select.select([child.stderr], [], [], 0.1)[0]:
                chunk = os.read(child.stderr.fileno(), 4096)
                self.assertTrue(chunk, "standard error closed first: %r" % seen)
                seen += chunk
        return seen

    def test_the_second_run_waits_for_the_first(self):
        for first, second in ((ARCHIVE, ARCHIVE), (MULTISOURCE, ARCHIVE)):
            with self.subTest(first=first, second=second):
                self.fresh()
                self.ws.archive_project()
                self.ws.multisource_project()
                before = harness.snapshot(self.ws.project)
                gate = os.path.join(self.ws.root, "go")
                firstlog = os.path.join(self.ws.root, "first.log")
                # Held at the ROM conversion: its objects and main.elf are there.
                one = self.start(first, FIXTURE_WAIT="objcopy:" + gate, FIXTURE_LOG=firstlog)
                while not os.path.exists(gate + ".pids"):
                    self.assertIsNone(one.poll(), "the first run ended early")
                    time.sleep(0.01)
                two = self.start(second)
                said = self.read_stderr_until(two, WAITING)
                # Waiting, it has run nothing: not even its clean-up.
                self.assertEqual(self.ws.calls(), [])
                for made in ("main.o", "main.elf"):
                    self.assertTrue(os.path.exists(os.path.join(self.ws.project, made)), made)
                harness.write(gate, "")
                out1, err1 = one.communicate(timeout=harness.TIMEOUT)
                out2, err2 = two.communicate(timeout=harness.TIMEOUT)
                self.assertEqual(one.returncode, 0, err1)
                self.assertEqual(two.returncode, 0, err2)
                self.assertNotIn(WAITING, err1)
                self.assertEqual((said + err2).count(WAITING), 1)
                self.assertTrue((said + err2).startswith(second.encode() + b": " + WAITING))
                # The second build ran whole, after the first.
                self.assertEqual(len(self.ws.called("gbafix")), 1)
                tvq = os.path.join(self.ws.project, "tvq.gba")
                self.assertEqual(harness.read(tvq), harness.expected_archive_image(self.ws.project))
                self.assertOnlyPipelineFilesChanged(before, harness.snapshot(self.ws.project))

    def test_one_run_alone_says_nothing_and_leaves_no_lock(self):
        self.ws.archive_project()
        before = harness.snapshot(self.ws.project)
        result = self.ws.run(ARCHIVE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(WAITING, result.stderr)
        self.assertOnlyPipelineFilesChanged(before, harness.snapshot(self.ws.project))
        self.assertNoTemporaries(self.ws.project)


if __name__ == "__main__":
    unittest.main()
