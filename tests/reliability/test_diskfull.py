"""A disk that fills while copy /b writes: an error naming the target,
status 1, and no truncated or temporary file left; a target that was
there before keeps its old bytes.

The small disk is a 1 MiB tmpfs. Where mounting is refused, a file size
limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that write fails with EFBIG
instead of killing the program) stands in for it."""
import os
import signal
import subprocess
import unittest

import harness
from harness import ARCHIVE

SMALL = 1 << 20


class SmallDisk:
    def __init__(self, path):
        self.path = path
        os.makedirs(path)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=0755" % SMALL,
                                  "tmpfs", path], capture_output=True)
        self.mounted = mounted.returncode == 0

    def limit(self):
        """preexec for the fallback: no file may grow past SMALL bytes."""
        if not self.mounted:
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (SMALL, SMALL))

    def romsize(self):
        """A main.gba that fits where main.gba plus the archive does not: the
        tmpfs limits all files together, RLIMIT_FSIZE each file alone."""
        return 600 * 1024 if self.mounted else SMALL - 16

    def close(self):
        if self.mounted:
            subprocess.run(["umount", self.path], check=True)


class DiskFullTest(harness.TestCase):
    def small_disk(self):
        disk = SmallDisk(os.path.join(self.ws.root, "small disk"))
        self.addCleanup(disk.close)
        if not disk.mounted:
            print("tmpfs mount refused; using RLIMIT_FSIZE", flush=True)
        return disk

    def test_copy_onto_a_full_disk(self):
        disk = self.small_disk()
        big = os.path.join(self.ws.root, "big.bin")
        harness.write(big, os.urandom(700 * 1024))
        # (target name, bytes it held before or None)
        for target, old in (("new.gba", None), ("kept.gba", b"old image " * 1000)):
            with self.subTest(target=target):
                if old is not None:
                    harness.write(os.path.join(disk.path, target), old)
                before = harness.snapshot(disk.path)
                # Relative: a word starting with / is a switch to copy.
                result = self.ws.interpret("copy /b ..\\big.bin+..\\big.bin " + target,
                                           cwd=disk.path, preexec=disk.limit)
                self.assertNoCrash(result)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"copy: cannot write target: " + target.encode(), result.stderr)
                self.assertTrue(b"No space left" in result.stderr or b"too large" in result.stderr,
                                result.stderr)
                self.assertNotIn(b"copied", result.stdout)
                self.assertEqual(harness.snapshot(disk.path), before)

    def test_build_on_a_disk_that_fills(self):
        # main.gba fits, main2.gba (main.gba plus the archive) does not.
        disk = self.small_disk()
        self.ws.project = os.path.join(disk.path, "project")
        self.ws.archive_project()
        before = harness.snapshot(self.ws.project)
        result = self.ws.run(ARCHIVE, env=self.ws.env(FIXTURE_ROMSIZE=str(disk.romsize())),
                             preexec=disk.limit)
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"ROM Built!", result.stdout)
        self.assertIn(b"copy: cannot write target: main2.gba", result.stderr)
        self.assertIn(b"copy: cannot read source: main2.gba", result.stderr)
        for gone in ("tvq.gba", "main2.gba", "main.gba"):
            self.assertFalse(os.path.exists(os.path.join(self.ws.project, gone)), gone)
        self.assertNoTemporaries(self.ws.project)
        self.assertOnlyPipelineFilesChanged(before, harness.snapshot(self.ws.project))


if __name__ == "__main__":
    unittest.main()
