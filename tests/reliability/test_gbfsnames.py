"""Data files as a project may have them: names with control characters
listed one line each without driving the terminal, and more files than one
command line can hold still packed through the pattern."""
import os
import resource
import shutil
import struct
import subprocess
import threading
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


class ManyNamesTyped(harness.TestCase):
    def test_a_fifo_among_many_names_typed_in_one_folder_is_never_opened(self):
        # Enough names in one folder that gbfs reads the folder instead of
        # looking at each; the FIFO must still go unopened (a device would
        # act on the open). A writer waiting for a reader shows an open.
        lz = os.path.join(self.ws.root, "lz")
        os.makedirs(lz)
        names = ["lz/f%03d.lz" % i for i in range(100)]
        for name in names:
            harness.write(os.path.join(self.ws.root, name), b"data")
        fifo = os.path.join(lz, "f050x.lz")
        os.mkfifo(fifo)
        opened = threading.Event()

        def writer():
            fd = os.open(fifo, os.O_WRONLY)
            opened.set()
            os.close(fd)

        thread = threading.Thread(target=writer, daemon=True)
        thread.start()
        try:
            result = subprocess.run([GBFS, "out.gbfs", *names[:50], "lz/f050x.lz", *names[50:]],
                                    cwd=self.ws.root, capture_output=True,
                                    timeout=harness.TIMEOUT)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"f050x.lz", result.stderr)
            self.assertFalse(opened.wait(0.5), "gbfs opened the FIFO it was named")
            # Without the FIFO, the same names make the archive.
            result = subprocess.run([GBFS, "out.gbfs", *names], cwd=self.ws.root,
                                    capture_output=True, timeout=harness.TIMEOUT)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.count(b" (4 bytes)\n"), len(names))
        finally:
            if not opened.is_set():
                os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
            thread.join(10)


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
