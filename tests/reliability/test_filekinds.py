"""Links, folders, pipes and devices where the pipeline expects plain
files: del removes a matching link itself and never what it points to,
never touches a folder or a pipe, never recurses; copy /b refuses a source
that is not a plain file instead of hanging on it or reading forever."""
import os
import unittest

import harness
from harness import ARCHIVE


class SpecialFileTest(harness.TestCase):
    def layout(self):
        """A project folder full of things that match *.o, and an outside
        folder that the links lead to."""
        ws = self.ws
        other = os.path.join(ws.root, "other")
        os.makedirs(os.path.join(other, "sub.o"))
        harness.write(os.path.join(other, "target.o"), "outside, linked to")
        harness.write(os.path.join(other, "sub.o", "deep.o"), "outside, in a linked folder")
        harness.write(os.path.join(other, "also.o"), "outside, not linked")
        p = ws.project
        os.makedirs(os.path.join(p, "folder.o"))
        harness.write(os.path.join(p, "folder.o", "inner.o"), "in a folder that matches")
        os.symlink("../other/target.o", os.path.join(p, "link.o"))
        os.symlink("../other/sub.o", os.path.join(p, "dirlink.o"))
        os.symlink("../nowhere.o", os.path.join(p, "dangling.o"))
        os.symlink("../other", os.path.join(p, "linkdir"))
        os.symlink("/dev/null", os.path.join(p, "device.o"))
        os.mkfifo(os.path.join(p, "pipe.o"))
        harness.write(os.path.join(p, "main.o"), "stale")
        harness.write(os.path.join(p, "UPPER.O"), "stale")
        # A '*' in a name is a letter like any other to the pattern.
        harness.write(os.path.join(p, "*star.o"), "stale")
        return other

    def assertDeletedRightOnes(self, other, before_other):
        p = self.ws.project
        for gone in ("link.o", "dirlink.o", "dangling.o", "device.o", "main.o", "UPPER.O",
                     "*star.o"):
            self.assertFalse(os.path.lexists(os.path.join(p, gone)), gone)
        for kept in ("folder.o", "folder.o/inner.o", "pipe.o", "linkdir"):
            self.assertTrue(os.path.lexists(os.path.join(p, kept)), kept)
        self.assertEqual(harness.snapshot(other), before_other)
        self.assertTrue(os.path.exists("/dev/null"))

    def test_del_pattern_removes_links_not_their_targets(self):
        other = self.layout()
        before_other = harness.snapshot(other)
        result = self.ws.interpret("del *.o")
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertDeletedRightOnes(other, before_other)

    def test_build_clean_up_over_links_and_folders(self):
        other = self.layout()
        # The archive build links main.o by name; the multi-source build's
        # *.o would hand the folder to the linker, as on Windows, but never
        # the pipe.
        self.ws.archive_project()
        before_other = harness.snapshot(other)
        result = self.ws.run(ARCHIVE)
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertDeletedRightOnes(other, before_other)

    def test_copy_refuses_sources_that_are_not_plain_files(self):
        p = self.ws.project
        os.makedirs(os.path.join(p, "folder.gba"))
        os.mkfifo(os.path.join(p, "fifo.gba"))
        os.symlink("/dev/zero", os.path.join(p, "zero.gba"))
        harness.write(os.path.join(p, "ee.dat"), "save marker")
        harness.write(os.path.join(p, "tvq.gba"), "previous image")
        before = harness.snapshot(p)
        for source in ("folder.gba", "fifo.gba", "zero.gba", "missing.gba"):
            with self.subTest(source=source):
                result = self.ws.interpret("copy /b %s+ee.dat tvq.gba" % source, timeout=20)
                self.assertNoCrash(result)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"copy: cannot read source: " + source.encode(), result.stderr)
                self.assertEqual(harness.snapshot(p), before)
                self.assertNoTemporaries(p)

    def test_copy_follows_a_link_to_a_plain_file(self):
        p = self.ws.project
        os.makedirs(p)
        harness.write(os.path.join(self.ws.root, "real.bin"), b"linked bytes")
        os.symlink("../real.bin", os.path.join(p, "main.gba"))
        harness.write(os.path.join(p, "ee.dat"), b"+save")
        result = self.ws.interpret("copy /b main.gba+ee.dat tvq.gba>nul")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(harness.read(os.path.join(p, "tvq.gba")), b"linked bytes+save")


if __name__ == "__main__":
    unittest.main()
