"""Blanks, quotes, $, ;, *, ? and non-ASCII letters in the project's path,
in drive C's path and in file names beside the sources: every name reaches
the tools whole, no shell ever sees one, and nothing that does not match a
pipeline pattern is touched."""
import os
import unittest

import harness
from harness import ARCHIVE, MULTISOURCE

ODD_FOLDER = 'proj "quoted" $HOME ;ls * ? \u00e9t\u00e9 \u65e5\u672c'
# Names a shell would act on; each would make a canary file if one ran.
SHELLY = ["keep $(touch CANARY).txt", "a;touch CANARY;.c", "`touch CANARY`.h", "x|touch CANARY",
          "& touch CANARY", "star*name.txt", "q?.txt", "main.c.orig", "notes.o.bak",
          "\u00e9l\u00e8ve.c", "'single'.txt", '"double".txt', "-rf", "tvq.gba.bak",
          ".hidden.o.txt", "MAIN.C~"]
ODD_LZ = ["one two.lz", "$HOME.lz", "semi;colon.lz", "st*r.lz", "qu\"ote.lz", "\u00e9.lz",
          "&&.lz", ">nul.lz"]


class OddPathTest(harness.TestCase):
    def odd_workspace(self):
        ws = self.fresh()
        # Drive C too lives under an odd path.
        odd_drive = os.path.join(ws.root, "drive $C; *")
        os.rename(ws.drive, odd_drive)
        ws.drive = odd_drive
        ws.project = os.path.join(ws.root, ODD_FOLDER)
        return ws

    def assertNoCanary(self):
        for folder, _, files in os.walk(self.ws.root):
            self.assertNotIn("CANARY", files, "a shell ran in %s" % folder)
        self.assertFalse(os.path.exists("CANARY"))

    def test_archive_build_in_an_odd_folder(self):
        ws = self.odd_workspace()
        ws.archive_project()
        for name in SHELLY:
            harness.write(os.path.join(ws.project, name), "left alone: %s\n" % name)
        for name in ODD_LZ:
            harness.write(os.path.join(ws.project, "lz", name), "data of %s\n" % name)
        before = harness.snapshot(ws.project)
        result = ws.run(ARCHIVE)
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNoCanary()
        self.assertOnlyPipelineFilesChanged(before, harness.snapshot(ws.project))
        # gbfs got every .lz file as one whole argument, nothing else.
        (call,) = ws.called("gbfs")
        self.assertEqual(call[1], "tvqgba.gbfs")
        self.assertEqual(sorted(call[2:]), sorted("lz/" + n for n in ODD_LZ + ["a.lz", "B.lz"]))
        image = harness.read(os.path.join(ws.project, "tvq.gba"))
        for name in ODD_LZ:
            self.assertIn(("data of %s\n" % name).encode(), image)
        self.assertTrue(image.endswith(harness.read(os.path.join(ws.project, "ee.dat"))))

    def test_multisource_build_in_an_odd_folder(self):
        ws = self.odd_workspace()
        ws.multisource_project()
        for name in SHELLY:
            harness.write(os.path.join(ws.project, name), "left alone: %s\n" % name)
        # An object with an odd name is deleted by the clean-up, not linked.
        harness.write(os.path.join(ws.project, "old $(touch CANARY).o"), "stale")
        before = harness.snapshot(ws.project)
        result = ws.run(MULTISOURCE)
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNoCanary()
        self.assertOnlyPipelineFilesChanged(before, harness.snapshot(ws.project))
        self.assertEqual(harness.read(os.path.join(ws.project, "tvq.gba")),
                         harness.expected_multisource_image(ws.project))
        link = [c for c in ws.called("gcc") if "-o" in c]
        self.assertEqual(len(link), 1)
        objects = sorted(a for a in link[0][1:] if a.endswith(".o"))
        self.assertEqual(objects, sorted(s[:-2] + ".o" for s in harness.MULTISOURCES))

    def test_interpreter_lines_with_odd_names(self):
        # Quoted names with blanks and shell characters, run by the built-ins.
        ws = self.odd_workspace()
        os.makedirs(ws.project)
        a, b = "a $x;y.bin", "b `z` \u00e9.bin"
        harness.write(os.path.join(ws.project, a), b"A" * 100)
        harness.write(os.path.join(ws.project, b), b"B" * 50)
        harness.write(os.path.join(ws.project, "x;touch CANARY.o"), b"")
        harness.write(os.path.join(ws.project, "keep;touch CANARY.txt"), b"kept")
        result = ws.interpret('copy /b "%s"+"%s" "out *;$.gba" >nul' % (a, b),
                              'del "x;touch CANARY.o"', "del *.o")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(harness.read(os.path.join(ws.project, "out *;$.gba")), b"A" * 100 + b"B" * 50)
        self.assertFalse(os.path.exists(os.path.join(ws.project, "x;touch CANARY.o")))
        self.assertEqual(harness.read(os.path.join(ws.project, "keep;touch CANARY.txt")), b"kept")
        self.assertNoCanary()


if __name__ == "__main__":
    unittest.main()
