#!/usr/bin/env python3
"""Runs the built tools as a user would and checks what they leave behind.

Usage: cli_test.py TOOL (gbafix, gbfs, padbin or gbalz), with the folder of
the built tools in VORNAKIT_TOOLS_BIN. Every run uses an argument list; no
command line goes through a shell.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from vornakit_harness import modbus_crc  # noqa: E402

BIN = os.path.abspath(os.environ.get("VORNAKIT_TOOLS_BIN", ""))


def tool(name):
    path = os.path.join(BIN, name + (".exe" if os.name == "nt" else ""))
    if not os.path.isfile(path):
        raise unittest.SkipTest("not built: " + path)
    return path


def run(name, *args, cwd=None, preexec=None):
    return subprocess.run([tool(name), *args], cwd=cwd, capture_output=True, text=True,
                          timeout=120, preexec_fn=preexec)


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data)
    return path


class Scratch(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="vornakit-tools-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def assertFails(self, result, name):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue(result.stderr.startswith(name + ": "), result.stderr)
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)

    def assertOnlyFiles(self, folder, names):
        self.assertEqual(sorted(os.listdir(folder)), sorted(names))


def sanitized(path):
    """A sanitizer build carries its runtime inside."""
    data = read(path)
    return b"__asan_init" in data or b"__ubsan_handle" in data


class Usage:
    """-h, --help and no arguments, for each tool: usage, and no file made,
    least of all one named like an option."""
    TOOL = None
    # Argument lists with a word that looks like an option where a file goes.
    OPTION_LIKE = []

    def test_help_and_missing_arguments_give_usage_and_make_nothing(self):
        for args in (["-h"], ["--help"], ["in.bin", "-h"], ["--help", "in.bin"]):
            with self.subTest(args=args):
                write(self.path("in.bin"), bytes(300))
                result = run(self.TOOL, *args, cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("usage: " + self.TOOL + " "), result.stdout)
                self.assertEqual(result.stderr, "")
                self.assertOnlyFiles(self.dir, ["in.bin"])
                self.assertEqual(read(self.path("in.bin")), bytes(300))
        result = run(self.TOOL, cwd=self.dir)
        self.assertFails(result, self.TOOL)
        self.assertIn("usage: " + self.TOOL, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertOnlyFiles(self.dir, ["in.bin"])

    def test_no_file_named_like_an_option(self):
        for args in self.OPTION_LIKE:
            with self.subTest(args=args):
                write(self.path("in.bin"), bytes(300))
                result = run(self.TOOL, *args, cwd=self.dir)
                self.assertFails(result, self.TOOL)
                self.assertOnlyFiles(self.dir, ["in.bin"])
                self.assertEqual(read(self.path("in.bin")), bytes(300))


class Gbafix(Usage, Scratch):
    TOOL = "gbafix"
    # gbafix passes over an option it does not know, as the era's did, but
    # never takes one for its file.
    OPTION_LIKE = [["-o"], ["-x", "-y"], ["-t"], ["--title=x"], ["in.bin", "-"]]

    def rom(self, size=0x400):
        data = bytes(random.Random(size).randrange(256) for _ in range(size))
        return write(self.path("tvq.gba"), data)

    def test_sets_fields_and_check_keeping_every_other_byte(self):
        rows = [
            (["-tTVQ_Advance", "-cTVQA", "-v1"], b"TVQ_Advance\0", b"TVQA", None, 1),
            (["-tAB", "-m01", "-v255"], b"AB" + bytes(10), None, b"01", 255),
            (["-cABCD"], None, b"ABCD", None, None),
        ]
        for options, title, code, maker, version in rows:
            with self.subTest(options=options):
                rom = self.rom()
                before = read(rom)
                result = run("gbafix", rom, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                after = read(rom)
                self.assertEqual(len(after), len(before))
                self.assertEqual(after[0xA0:0xAC], title or before[0xA0:0xAC])
                self.assertEqual(after[0xAC:0xB0], code or before[0xAC:0xB0])
                self.assertEqual(after[0xB0:0xB2], maker or before[0xB0:0xB2])
                self.assertEqual(after[0xB2:0xB5], b"\x96\0\0")
                self.assertEqual(after[0xBE:0xC0], b"\0\0")
                self.assertEqual(after[0xBC], before[0xBC] if version is None else version)
                self.assertEqual((sum(after[0xA0:0xBE]) + 0x19) % 256, 0)
                self.assertEqual(modbus_crc(after[0x04:0xA0]), 0xCF56)
                self.assertEqual(after[0x04:0x08], b"\x24\xff\xae\x51")
                changed = {i for i in range(len(after)) if after[i] != before[i]}
                self.assertTrue(changed <= set(range(0x04, 0xC0)), sorted(changed))
                self.assertOnlyFiles(self.dir, ["tvq.gba"])

    def test_options_before_after_and_apart_from_the_file(self):
        rows = [
            ["tvq.gba", "-tTVQ_Advance", "-cTVQA", "-v1"],
            ["-tTVQ_Advance", "-cTVQA", "-v1", "tvq.gba"],
            ["-cTVQA", "tvq.gba", "-t", "TVQ_Advance", "-v", "1"],
            ["tvq.gba", "-t", "TVQ_Advance", "-c", "TVQA", "-v1"],
        ]
        stamped = None
        for options in rows:
            with self.subTest(options=options):
                self.rom()
                result = run("gbafix", *options, cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                after = read(self.path("tvq.gba"))
                self.assertEqual(after[0xA0:0xB0], b"TVQ_Advance\0TVQA")
                self.assertEqual(after[0xBC], 1)
                self.assertEqual(stamped or after, after)
                stamped = after
                self.assertOnlyFiles(self.dir, ["tvq.gba"])

    def test_errors_leave_the_file_untouched(self):
        rows = [
            ([], "-"),
            (["-tTAB\tHERE"], None),
            (["-r1x"], None),
            (["-cABC"], None),
            (["-mABC"], None),
            (["-v256"], None),
            (["-v1x"], None),
            (["other.gba"], None),
        ]
        for options, extra in rows:
            with self.subTest(options=options, extra=extra):
                rom = self.rom()
                before = read(rom)
                result = run("gbafix", rom, *options, *([extra] if extra else []))
                self.assertFails(result, "gbafix")
                self.assertEqual(read(rom), before)
                self.assertOnlyFiles(self.dir, ["tvq.gba"])

    def test_short_or_missing_file_is_an_error(self):
        short = write(self.path("short.gba"), bytes(range(0xBF)))
        result = run("gbafix", short, "-tX")
        self.assertFails(result, "gbafix")
        self.assertIn("short.gba", result.stderr)
        self.assertEqual(read(short), bytes(range(0xBF)))
        result = run("gbafix", self.path("missing.gba"))
        self.assertFails(result, "gbafix")
        self.assertIn("missing.gba", result.stderr)
        self.assertFails(run("gbafix"), "gbafix")
        self.assertOnlyFiles(self.dir, ["short.gba"])


class GbafixEra(Scratch):
    """The options of the header tool that projects of that era call."""

    def rom(self, size, name="game.gba"):
        data = bytes(random.Random(size).randrange(256) for _ in range(size))
        return write(self.path(name), data)

    def test_pad_to_a_power_of_two_with_ff(self):
        # (size before, size after): a power stays, a short file grows past the header.
        for size, padded in [(1000, 1024), (1024, 1024), (1025, 2048), (100, 256), (192, 256)]:
            with self.subTest(size=size):
                rom = self.rom(size)
                before = read(rom)
                result = run("gbafix", rom, "-p", "-r1")
                self.assertEqual(result.returncode, 0, result.stderr)
                after = read(rom)
                self.assertEqual(len(after), padded)
                self.assertEqual(after[max(size, 0xC0):], b"\xff" * (padded - max(size, 0xC0)))
                self.assertEqual(after[0xC0:size], before[0xC0:size])
                self.assertEqual(after[0:4], before[0:4])
                self.assertEqual(after[0xBC], 1)
                self.assertEqual(modbus_crc(after[0x04:0xA0]), 0xCF56)
                self.assertEqual((sum(after[0xA0:0xBE]) + 0x19) % 256, 0)
                self.assertOnlyFiles(self.dir, ["game.gba"])

    def test_revision_title_and_codes_as_the_era_wrote_them(self):
        rows = [
            (["-r300"], 0xBC, bytes([44])),
            (["-r256", "-tMyGame"], 0xA0, b"MyGame" + bytes(6)),
            (["-tA_TITLE_OF_MORE_THAN_12", "-cAGBE", "-m01"], 0xA0, b"A_TITLE_OF_MAGBE01"),
            (["-t"], 0xA0, b"game" + bytes(8)),
        ]
        for options, offset, expected in rows:
            with self.subTest(options=options):
                rom = self.rom(0x400)
                result = run("gbafix", *options, rom)
                self.assertEqual(result.returncode, 0, result.stderr)
                after = read(rom)
                self.assertEqual(after[offset:offset + len(expected)], expected)
                self.assertEqual(len(after), 0x400)
                self.assertEqual((sum(after[0xA0:0xBE]) + 0x19) % 256, 0)

    def test_unknown_option_is_warned_about_and_the_file_still_fixed(self):
        for options in (["-z"], ["-x1", "-tOK"], ["--title=x", "-d0"]):
            with self.subTest(options=options):
                rom = self.rom(0x300)
                before = read(rom)
                result = run("gbafix", rom, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                for option in options:
                    if not option.startswith("-t"):
                        self.assertIn("gbafix: warning: unknown option ignored: " + option,
                                      result.stderr)
                after = read(rom)
                self.assertNotEqual(after, before)
                self.assertEqual(modbus_crc(after[0x04:0xA0]), 0xCF56)
                self.assertEqual((sum(after[0xA0:0xBE]) + 0x19) % 256, 0)
                self.assertEqual(after[0xC0:], before[0xC0:])
                self.assertOnlyFiles(self.dir, ["game.gba"])

    def test_pad_of_a_missing_or_short_file_without_p(self):
        short = write(self.path("short.gba"), bytes(range(0x80)))
        result = run("gbafix", short, "-r1")
        self.assertFails(result, "gbafix")
        self.assertEqual(read(short), bytes(range(0x80)))
        result = run("gbafix", self.path("missing.gba"), "-p")
        self.assertFails(result, "gbafix")
        self.assertOnlyFiles(self.dir, ["short.gba"])


def read_gbfs(test, data):
    """A GBFS reader of the test's own: checks every field a game trusts."""
    test.assertEqual(data[:16], b"PinEightGBFS\r\n\x1a\n")
    total, diroff, count = struct.unpack_from("<IHH", data, 16)
    test.assertEqual(total, len(data))
    test.assertEqual(diroff, 32)
    test.assertEqual(data[24:32], bytes(8))
    objects = []
    names = []
    for index in range(count):
        raw, length, offset = struct.unpack_from("<24sII", data, 32 + 32 * index)
        test.assertEqual(offset % 16, 0)
        test.assertGreaterEqual(offset, 32 + 32 * count)
        test.assertLessEqual(offset + length, len(data))
        names.append(raw)
        objects.append((raw.rstrip(b"\0").decode(), data[offset:offset + length]))
    test.assertEqual(names, sorted(names))
    test.assertEqual(len(set(names)), len(names))
    return objects


class Gbfs(Usage, Scratch):
    TOOL = "gbfs"
    OPTION_LIKE = [["-o", "in.bin"], ["out.gbfs", "-x"], ["out.gbfs", "in.bin", "--"]]

    def files(self):
        write(self.path("lz", "title.lz"), b"title data" * 7)
        write(self.path("lz", "Map.LZ"), b"\x00\x01\x02")
        write(self.path("lz", "empty.lz"), b"")
        write(self.path("lz", "readme.txt"), b"not me")
        write(self.path("music", "song.bin"), bytes(range(256)) * 3)

    def test_archive_of_patterns_and_plain_files_reads_back(self):
        self.files()
        for pattern in ["lz/*.lz", "lz\\*.lz"]:
            with self.subTest(pattern=pattern):
                result = run("gbfs", "out.gbfs", pattern, os.path.join("music", "song.bin"),
                             cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                # Each packed file with its size, in directory order.
                self.assertEqual(result.stdout.splitlines(), [
                    "Map.LZ (3 bytes)", "empty.lz (0 bytes)", "song.bin (768 bytes)",
                    "title.lz (70 bytes)"])
                objects = read_gbfs(self, read(self.path("out.gbfs")))
                self.assertEqual(objects, [
                    ("Map.LZ", b"\x00\x01\x02"),
                    ("empty.lz", b""),
                    ("song.bin", bytes(range(256)) * 3),
                    ("title.lz", b"title data" * 7),
                ])

    def test_same_inputs_give_the_same_bytes_whatever_their_order(self):
        self.files()
        run("gbfs", "a.gbfs", "lz/*.lz", "music/song.bin", cwd=self.dir)
        run("gbfs", "b.gbfs", "music/song.bin", "lz/title.lz", "lz/Map.LZ", "lz/empty.lz",
            cwd=self.dir)
        first = read(self.path("a.gbfs"))
        run("gbfs", "a.gbfs", "lz/*.lz", "music/song.bin", cwd=self.dir)
        self.assertEqual(read(self.path("a.gbfs")), first)
        self.assertEqual(read(self.path("b.gbfs")), first)

    def test_nothing_matching_replaces_a_stale_archive_with_an_empty_one(self):
        self.files()
        write(self.path("out.gbfs"), b"stale archive from an earlier run")
        result = run("gbfs", "out.gbfs", "lz/*.none", "nothing*", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("gbfs: warning: ", result.stderr)
        self.assertIn("lz/*.none", result.stderr)
        data = read(self.path("out.gbfs"))
        self.assertEqual(read_gbfs(self, data), [])
        self.assertEqual(len(data), 32)

    def test_the_archive_never_packs_itself(self):
        write(self.path("a.bin"), b"a")
        write(self.path("data.gbfs"), b"archive of an earlier run")
        result = run("gbfs", "data.gbfs", "*", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("gbfs: warning: ", result.stderr)
        self.assertEqual(read_gbfs(self, read(self.path("data.gbfs"))), [("a.bin", b"a")])

    def test_names_of_exactly_24_bytes_are_kept_whole(self):
        name = "abcdefghijklmnopqrst.bin"
        self.assertEqual(len(name), 24)
        write(self.path(name), b"24")
        write(self.path("b"), b"b")
        write(self.path("c" * 23), b"c")
        result = run("gbfs", "out.gbfs", name, "b", "c" * 23, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Readers of that era look names up through 23 characters: warned
        # about, once, and only for the 24-character name.
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertTrue(result.stderr.startswith("gbfs: warning: "), result.stderr)
        self.assertIn(name, result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         [name + " (2 bytes)", "b (1 byte)", "c" * 23 + " (1 byte)"])
        data = read(self.path("out.gbfs"))
        self.assertEqual(read_gbfs(self, data), [(name, b"24"), ("b", b"b"), ("c" * 23, b"c")])
        self.assertEqual(data[32:56], name.encode())

    def test_failures_leave_the_old_archive_byte_identical(self):
        self.files()
        write(self.path("other", "title.lz"), b"same stored name")
        write(self.path("abcdefghijklmnopqrstu.bin25"), b"25")
        rows = [
            ["lz/*.lz", "other/title.lz"],
            ["abcdefghijklmnopqrstu.bin25"],
            ["lz/*.lz", "lz/missing.lz"],
            ["lz"],
        ]
        old = b"old archive, must survive"
        for inputs in rows:
            with self.subTest(inputs=inputs):
                write(self.path("out.gbfs"), old)
                before = sorted(os.listdir(self.dir))
                result = run("gbfs", "out.gbfs", *inputs, cwd=self.dir)
                self.assertFails(result, "gbfs")
                self.assertEqual(read(self.path("out.gbfs")), old)
                self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_missing_archive_argument_is_an_error(self):
        self.assertFails(run("gbfs", cwd=self.dir), "gbfs")

    def test_a_named_input_that_is_no_regular_file_is_never_opened(self):
        # Opening a device can act on it (a tape rewinds, a watchdog arms).
        # A FIFO shows an open: a writer waiting for a reader gets through.
        fifo = self.path("pipe.lz")
        os.mkfifo(fifo)
        opened = threading.Event()

        def writer():
            fd = os.open(fifo, os.O_WRONLY)
            opened.set()
            os.close(fd)

        thread = threading.Thread(target=writer, daemon=True)
        thread.start()
        try:
            for name in ["pipe.lz", ".\\pipe.lz"]:
                with self.subTest(name=name):
                    self.assertFails(run("gbfs", "out.gbfs", name, cwd=self.dir), "gbfs")
                    self.assertFalse(opened.wait(0.5), "gbfs opened the FIFO it was named")
        finally:
            # The writer is released in any case.
            if not opened.is_set():
                os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
            thread.join(10)

    def odd_files(self):
        """Linux pseudo-files whose size on stat (0 or 4096) is not what
        reading them gives: inputs that "changed" between measuring and
        reading, every time."""
        odd = []
        for path in ["/proc/version", "/proc/cmdline", "/proc/meminfo",
                     "/sys/kernel/mm/transparent_hugepage/enabled"]:
            try:
                if os.stat(path).st_size != len(read(path)):
                    odd.append(path)
            except OSError:
                pass
        if len(odd) < 2:
            self.skipTest("no pseudo-files whose size differs from their contents")
        return odd

    def test_inputs_not_of_their_measured_size_are_refused_in_command_line_order(self):
        odd = self.odd_files()
        self.files()
        old = b"old archive, must survive"
        # The last by name is named first on the command line: the error is
        # about it, though the archive would reach the other one first.
        late, early = sorted(odd, key=os.path.basename, reverse=True)[:2]
        rows = [(["lz/*.lz", late], late), ([late, "lz/*.lz", early], late),
                ([early, late], early)]
        for inputs, named in rows:
            with self.subTest(inputs=inputs):
                write(self.path("out.gbfs"), old)
                before = sorted(os.listdir(self.dir))
                result = run("gbfs", "out.gbfs", *inputs, cwd=self.dir)
                self.assertFails(result, "gbfs")
                self.assertEqual(result.stderr,
                                 "gbfs: cannot read %s: its size changed while it was read\n" % named)
                self.assertEqual(read(self.path("out.gbfs")), old)
                self.assertEqual(sorted(os.listdir(self.dir)), before)


    def test_more_inputs_than_files_may_be_open_give_the_same_archive(self):
        try:
            import resource
        except ImportError:
            self.skipTest("no open-file limit to set here")
        # Names sorted against the command line, so inputs looked at by
        # path, once no descriptor is left, are copied among those kept open.
        count = 3000
        names = []
        contents = {}
        for index in range(count):
            name = "f%05d.lz" % (count - 1 - index)
            contents[name] = bytes([index % 251]) * (index % 37)
            write(self.path("lz", name), contents[name])
            names.append(os.path.join("lz", name))
        expected = run("gbfs", "free.gbfs", *names, cwd=self.dir)
        self.assertEqual(expected.returncode, 0, expected.stderr)
        self.assertEqual(expected.stdout.splitlines(), [
            "%s (%d byte%s)" % (name, len(contents[name]), "" if len(contents[name]) == 1 else "s")
            for name in sorted(contents)])
        archive = read(self.path("free.gbfs"))
        self.assertEqual(read_gbfs(self, archive), sorted(contents.items()))
        _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)

        # (soft, hard): 5 leaves room for the archive and one input only,
        # too few for a sanitizer's runtime, which opens pipes of its own.
        rows = [(6, 6), (12, 12), (64, 64), (count // 2, count // 2), (64, hard)]
        if not sanitized(tool("gbfs")):
            rows.insert(0, (5, 5))
        for soft, most in rows:
            for inputs in (names, ["lz/*.lz"]):
                with self.subTest(limit=(soft, most), inputs=inputs[0]):
                    def limited():
                        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, most))
                    result = run("gbfs", "limited.gbfs", *inputs, cwd=self.dir, preexec=limited)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, "")
                    self.assertEqual(result.stdout, expected.stdout)
                    self.assertEqual(read(self.path("limited.gbfs")), archive)
                    os.remove(self.path("limited.gbfs"))
                    self.assertOnlyFiles(self.dir, ["lz", "free.gbfs"])


    def test_the_same_fault_is_named_when_descriptors_run_short(self):
        # With 12 descriptors the first inputs stay open from their look to
        # their copy and the rest are opened by path: the input named is
        # still the first on the command line that cannot be read as sized.
        try:
            import resource
        except ImportError:
            self.skipTest("no open-file limit to set here")
        odd = self.odd_files()
        for index in range(40):
            write(self.path("many", "f%03d.bin" % index), b"%d" % index)
        old = b"old archive, must survive"
        late, early = sorted(odd, key=os.path.basename, reverse=True)[:2]
        rows = [([late, "many/*", early], late), (["many/*", early, late], early),
                ([late, "many/*"], late), (["many/*", late], late)]

        def limited():
            resource.setrlimit(resource.RLIMIT_NOFILE, (12, 12))
        for inputs, named in rows:
            for preexec in (None, limited):
                with self.subTest(inputs=inputs, limited=preexec is not None):
                    write(self.path("out.gbfs"), old)
                    result = run("gbfs", "out.gbfs", *inputs, cwd=self.dir, preexec=preexec)
                    self.assertFails(result, "gbfs")
                    self.assertEqual(result.stderr,
                                 "gbfs: cannot read %s: its size changed while it was read\n" % named)
                    self.assertEqual(read(self.path("out.gbfs")), old)
                    self.assertOnlyFiles(self.dir, ["many", "out.gbfs"])


class Padbin(Usage, Scratch):
    TOOL = "padbin"
    OPTION_LIKE = [["256", "-x"], ["256"], ["-h256", "in.bin"], ["256", "in.bin", "-v"]]

    def test_pads_with_ff_at_and_around_multiples(self):
        for multiple, size in [(256, 0), (256, 1), (256, 255), (256, 256), (256, 257),
                               (1, 5), (3, 7), (16, 31)]:
            with self.subTest(multiple=multiple, size=size):
                data = bytes((i * 13 + 1) % 256 or 1 for i in range(size))
                target = write(self.path("rom.gba"), data)
                result = run("padbin", str(multiple), target)
                self.assertEqual(result.returncode, 0, result.stderr)
                after = read(target)
                self.assertEqual(len(after) % multiple, 0)
                self.assertLess(len(after) - size, multiple)
                self.assertEqual(after[:size], data)
                self.assertEqual(after[size:], b"\xff" * (len(after) - size))
                self.assertOnlyFiles(self.dir, ["rom.gba"])

    def test_n_is_read_as_strtoul_reads_it(self):
        data = bytes(range(200)) * 5
        rows = [("256", 1024), ("0x100", 1024), ("0X100", 1024), ("0400", 1024),
                ("0x3E8", 1000), ("01750", 1000), ("0377", 1020), ("1000", 1000)]
        for multiple, length in rows:
            with self.subTest(multiple=multiple):
                target = write(self.path("rom.gba"), data)
                result = run("padbin", multiple, target)
                self.assertEqual(result.returncode, 0, result.stderr)
                after = read(target)
                self.assertEqual(len(after), length)
                self.assertEqual(after, data + b"\xff" * (length - 1000))

    def test_a_file_already_at_a_multiple_is_not_rewritten(self):
        target = write(self.path("rom.gba"), bytes(512))
        os.utime(target, (1000000000, 1000000000))
        inode = os.stat(target).st_ino
        result = run("padbin", "256", target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.stat(target).st_mtime, 1000000000)
        self.assertEqual(os.stat(target).st_ino, inode)

    def test_bad_multiples_and_missing_files_leave_things_alone(self):
        for multiple in ["0", "-256", "12x", "", "+4", "99999999999999999999999",
                         "4294967296000", "0x", "08", "0x0", "0x1g"]:
            with self.subTest(multiple=multiple):
                target = write(self.path("rom.gba"), b"abc")
                self.assertFails(run("padbin", multiple, target), "padbin")
                self.assertEqual(read(target), b"abc")
                self.assertOnlyFiles(self.dir, ["rom.gba"])
        self.assertFails(run("padbin", "256", self.path("missing")), "padbin")
        self.assertFails(run("padbin", "256"), "padbin")
        self.assertOnlyFiles(self.dir, ["rom.gba"])


def lz77_decode(test, stream):
    """The BIOS format, decoded here independently of the tool's own code."""
    test.assertEqual(stream[0], 0x10)
    size = stream[1] | stream[2] << 8 | stream[3] << 16
    out = bytearray()
    at = 4
    while len(out) < size:
        flags = stream[at]
        at += 1
        for bit in range(7, -1, -1):
            if len(out) >= size:
                break
            if flags >> bit & 1:
                length = (stream[at] >> 4) + 3
                distance = ((stream[at] & 15) << 8 | stream[at + 1]) + 1
                at += 2
                test.assertGreaterEqual(distance, 2, "distance 1 breaks VRAM decoding")
                test.assertLessEqual(distance, len(out))
                for _ in range(length):
                    out.append(out[-distance])
            else:
                out.append(stream[at])
                at += 1
    test.assertEqual(len(out), size)
    test.assertLessEqual(at, len(stream))
    test.assertEqual(stream[at:], bytes(len(stream) - at))
    test.assertLess(len(stream) - at, 4)
    return bytes(out)


class Gbalz(Usage, Scratch):
    TOOL = "gbalz"
    OPTION_LIKE = [["in.bin", "-o"], ["-x", "in.bin"], ["in.bin"]]

    def test_round_trips_through_an_independent_decoder(self):
        rng = random.Random(5)
        rows = {
            "empty": b"",
            "one": b"x",
            "zeros": bytes(5000),
            "text": b"The quick brown fox jumps over the lazy dog. " * 50,
            "random": bytes(rng.randrange(256) for _ in range(3000)),
            "few values": bytes(rng.randrange(3) for _ in range(4100)),
        }
        for name, data in rows.items():
            with self.subTest(name=name):
                source = write(self.path("in.bin"), data)
                result = run("gbalz", source, self.path("out.lz"))
                self.assertEqual(result.returncode, 0, result.stderr)
                stream = read(self.path("out.lz"))
                self.assertEqual(len(stream) % 4, 0)
                self.assertEqual(lz77_decode(self, stream), data)
                result = run("gbalz", source, self.path("again.lz"))
                self.assertEqual(read(self.path("again.lz")), stream)

    def test_errors_leave_the_old_output(self):
        write(self.path("out.lz"), b"old")
        self.assertFails(run("gbalz", self.path("missing.bin"), self.path("out.lz")), "gbalz")
        self.assertFails(run("gbalz", self.path("out.lz")), "gbalz")
        write(self.path("huge.bin"), bytes(1 << 24))
        self.assertFails(run("gbalz", self.path("huge.bin"), self.path("out.lz")), "gbalz")
        self.assertEqual(read(self.path("out.lz")), b"old")
        self.assertOnlyFiles(self.dir, ["out.lz", "huge.bin"])


class Reasons(Scratch):
    """Every error says what failed, which file as it was named (never a
    temporary) and why, in the system's words."""

    def test_errors_name_the_file_as_given_and_the_reason(self):
        write(self.path("rom.gba"), bytes(192))
        os.mkdir(self.path("folder"))
        missing = os.strerror(2)
        rows = [("gbafix", ["missing.gba"], "cannot open missing.gba: " + missing),
                ("gbafix", ["folder"], "cannot open folder: not a regular file"),
                ("padbin", ["256", "missing.bin"], "cannot open missing.bin: " + missing),
                ("padbin", ["256", "folder"], "cannot open folder: not a regular file"),
                ("gbfs", ["out.gbfs", "missing.bin"], "cannot open missing.bin: " + missing),
                ("gbfs", ["nofolder/out.gbfs", "rom.gba"],
                 "cannot create nofolder/out.gbfs: " + missing),
                ("gbalz", ["missing.bin", "out.lz"], "cannot open missing.bin: " + missing),
                ("gbalz", ["rom.gba", "nofolder/out.lz"], "cannot create nofolder/out.lz: " + missing)]
        for name, args, message in rows:
            with self.subTest(tool=name, args=args):
                result = run(name, *args, cwd=self.dir)
                self.assertFails(result, name)
                self.assertEqual(result.stderr, "%s: %s\n" % (name, message))
                self.assertOnlyFiles(self.dir, ["folder", "rom.gba"])

    def test_a_file_or_folder_without_permission_says_so(self):
        if not hasattr(os, "geteuid"):
            self.skipTest("no users to change to here")
        # Root is never denied: the tools run as nobody, from a copy that
        # nobody may run.
        tools = os.path.join(self.dir, "bin")
        os.mkdir(tools)
        for name in ("gbafix", "gbfs", "padbin"):
            write(os.path.join(tools, name), read(tool(name)))
            os.chmod(os.path.join(tools, name), 0o755)
        work = self.path("work")
        os.mkdir(work)
        rom = write(os.path.join(work, "tvq.gba"), bytes(192))
        os.chmod(rom, 0o444)
        os.chmod(work, 0o555)
        os.chmod(self.dir, 0o755)

        def nobody():
            if os.geteuid() == 0:
                os.setgid(65534)
                os.setgroups([])
                os.setuid(65534)
        denied = os.strerror(13)
        rows = [("gbafix", ["tvq.gba"], "gbafix: cannot open tvq.gba: " + denied),
                ("padbin", ["256", "tvq.gba"], "padbin: cannot open tvq.gba: " + denied),
                ("gbfs", ["out.gbfs", "tvq.gba"], "gbfs: cannot create out.gbfs: " + denied)]
        try:
            for name, args, message in rows:
                with self.subTest(tool=name):
                    result = subprocess.run([os.path.join(tools, name), *args], cwd=work,
                                            capture_output=True, text=True, timeout=120,
                                            preexec_fn=nobody)
                    self.assertFails(result, name)
                    self.assertEqual(result.stderr, message + "\n")
                    self.assertOnlyFiles(work, ["tvq.gba"])
                    self.assertEqual(read(rom), bytes(192))
        finally:
            os.chmod(work, 0o755)


if __name__ == "__main__":
    cases = {"gbafix": [Gbafix, GbafixEra], "gbfs": [Gbfs, Reasons], "padbin": [Padbin], "gbalz": [Gbalz]}
    if len(sys.argv) != 2 or sys.argv[1] not in cases:
        sys.exit("usage: cli_test.py " + "|".join(cases))
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(case)
                               for case in cases[sys.argv[1]])
    outcome = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if outcome.wasSuccessful() and not outcome.skipped else 1)
