"""How the conformance runner judges and cuts: a wrong alignment or cut would
give a score that means nothing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_conformance as conformance  # noqa: E402

AT_D = conformance.places("D:\\work")


class Alignment(unittest.TestCase):
    # expected lines, produced lines, how many match
    CASES = [
        ("one missing line does not shift the rest", ["a", "b", "c", "d"], ["a", "c", "d"], 3),
        ("produced lines nobody expects are passed over", ["a", "b"], ["x", "a", "y", "b", "z"], 2),
        ("in order only", ["a", "b"], ["b", "a"], 1),
        ("a produced line matches once", ["---", "x", "---"], ["---", "---"], 2),
        ("an expected line matches once", ["a", "b"], ["a", "a", "a"], 1),
        ("either alternative", ["foo@or_broken@bar", "foo@or_broken@bar"], ["bar", "foo"], 2),
        ("an alternative is the whole line", ["foo@or_broken@bar"], ["foobar"], 0),
        ("@spaces@ is one blank or more", ["A@spaces@B", "A@spaces@B"], ["A   B", "AB"], 1),
        ("@space@ and @tab@ count", ["word@space@", "x@tab@y"], ["word", "x\ty"], 1),
        ("a trailing @space@ is needed", ["word@space@"], ["word "], 1),
        ("@todo_wine@ is dropped, the line kept", ["@todo_wine@x", "@todo_wine@@pwd@>rem"],
         ["x", "D:\\work>rem"], 2),
        ("@drive@@path@ and @shortpath@ are the folder with its backslash",
         ["@drive@@path@foo", "[@drive@] [@path@]", "@drive@@shortpath@t.cmd"],
         ["D:\\work\\foo", "[D:] [\\work\\]", "D:\\work\\t.cmd"], 3),
        ("markers are not patterns", ["a.b*"], ["aXbbb"], 0),
    ]

    def test_cases(self):
        for what, expected, produced, count in self.CASES:
            with self.subTest(what):
                pairs = conformance.align(expected, produced, AT_D)
                self.assertEqual(len(pairs), count, pairs)
                self.assertEqual(pairs, sorted(pairs))
                self.assertEqual(len({j for _, j in pairs}), len(pairs))
                self.assertEqual(len({i for i, _ in pairs}), len(pairs))

    def test_places(self):
        self.assertEqual(conformance.places("D:\\"), {"pwd": "D:\\", "drive": "D:", "path": "\\"})
        self.assertEqual(conformance.places("/tmp/x")["path"], "/tmp/x/")


class Layout(unittest.TestCase):
    """The folder a section runs in, as the suite's harness lays it out: its
    parameter-zero and for /f lines expect the batch and the NUL file there."""

    def test_prepare(self):
        import tempfile
        section = conformance.Section(1, "Testing x")
        section.batch = ["@echo off", "echo %~nx0"]
        with tempfile.TemporaryDirectory() as folder:
            conformance.prepare(folder, section)
            self.assertEqual(sorted(os.listdir(folder)), ["nul_test_file", "test.cmd"])
            with open(os.path.join(folder, "test.cmd"), "rb") as f:
                self.assertEqual(f.read(), b"@echo off\r\necho %~nx0\r\n")
            with open(os.path.join(folder, "nul_test_file"), "rb") as f:
                data = f.read()
            # Its first line, up to the NUL, is what the .exp's for /f lines show.
            self.assertIn(b"\0", data)
            self.assertEqual(data.split(b"\0")[0], b"a b c")


SUITE = os.path.join(os.path.dirname(conformance.ROOT), "shared", "cmd-conformance")


@unittest.skipUnless(os.path.isdir(SUITE), "%s is absent" % SUITE)
class Cut(unittest.TestCase):
    def test_sections(self):
        sections = conformance.cut(SUITE)
        self.assertEqual(len(sections), 48)
        self.assertEqual(sum(len(s.expected) for s in sections), 1728)
        self.assertEqual(sections[0].title, "Testing 'echo' [ON]")
        self.assertNotIn("@echo off", sections[0].batch[:4])
        for s in sections:
            with self.subTest(s.title):
                self.assertTrue(s.expected[0].endswith(s.title + " ------------")
                                or s.title.startswith("Testing changing"), s.expected[0])
                if s.number > 1:
                    self.assertEqual(s.batch[0], "@echo off")
                self.assertIn(":setError", s.batch)
                self.assertFalse(any("@space@" in line or "@tab@" in line for line in s.batch))
        borrowing = {s.title for s in sections if s.borrowed}
        self.assertEqual(borrowing, {"Testing NUL", "Testing if/else"})
        self.assertEqual(conformance.cut(SUITE, plain=True)[19].borrowed, [])


if __name__ == "__main__":
    unittest.main()
