"""Data files as a project may have them: names with control characters
listed one line each without driving the terminal, and more files than one
command line can hold still packed through the pattern."""
import os
import resource
import shutil
import struct
import subprocess
import unittest

import harness

GBFS = harness.program("gbfs")


class OddNames(harness.TestCase):
    def test_control_characters_in_names_are_listed_escaped(self):
        # (name on disk, as the listing shows it)
        names = [(b"plain.lz", b"plain.lz"),
                 (b"esc\x1b[31mred.lz", b"esc\\x1B[31mred.lz"),
                 (b"new\nline.lz", b"new\\x0Aline.lz"),
                 (b"tab\tbell\a.lz", b"tab\\x09bell\\x07.lz"),
                 (b"del\x7f.lz", b"del\\x7F.lz")]
        lz = os.path.join(self.ws.root, "lz")
        os.makedirs(lz)
        for name, _ in names:
            harness.write(os.path.join(os.fsencode(lz), name), b"data")
        for how in ("names", "pattern"):
            with self.subTest(given_as=how):
                args = ([os.path.join(os.fsencode(lz), n) for n, _ in names] if how == "names"
                        else [b"lz/*.lz"])
                result = subprocess.run([GBFS, b"out.gbfs", *args], cwd=self.ws.root,
                                        capture_output=True, timeout=harness.TIMEOUT)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.split(b"\n")
                self.assertEqual(lines[-1], b"")
                self.assertEqual(sorted(lines[:-1]),
                                 sorted(shown + b" (4 bytes)" for _, shown in names))
                self.assertFalse([c for c in result.stdout if c < 0x20 and c != 0x0A] or
                                 b"\x7f" in result.stdout)


class ManyFiles(harness.TestCase):
    def test_sixty_thousand_data_files_go_to_gbfs_as_the_pattern(self):
        count = 60000
        project = self.ws.project
        lz = os.path.join(project, "lz")
        os.makedirs(os.path.join(lz, "tools"))
        shutil.copy(GBFS, os.path.join(lz, "tools", "gbfs"))
        for i in range(count):
            # 24 characters, the longest a GBFS name holds.
            with open(os.path.join(lz, "%021d.lz" % i), "wb") as f:
                f.write(b"x")

        def eight_mib_stack():
            # The command line may hold a quarter of the stack limit.
            harness.quiet_child()
            resource.setrlimit(resource.RLIMIT_STACK, (8 << 20, 8 << 20))

        result = self.ws.interpret("lz\\tools\\gbfs tvqgba.gbfs lz\\*.lz", preexec=eight_mib_stack)
        self.assertNotIn(b"too long", result.stderr)
        self.assertEqual(result.returncode, 0, result.stderr[-400:])
        with open(os.path.join(project, "tvqgba.gbfs"), "rb") as f:
            head = f.read(32 + 32)
        self.assertEqual(struct.unpack_from("<H", head, 22)[0], count)
        self.assertEqual(head[32:56], b"%021d.lz" % 0)
        self.assertEqual(result.stdout.count(b"\n"), count)


if __name__ == "__main__":
    unittest.main()
