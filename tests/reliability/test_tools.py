"""Our gbafix, gbfs and padbin on bad input and at their limits: a clear
"tool: what went wrong: which file" and status 1, or a correct result;
never a crash, and never a changed or half-written file after a refusal."""
import os
import resource
import signal
import struct
import subprocess
import unittest

import harness

MAGIC = b"PinEightGBFS\r\n\x1a\n"


def tool(name):
    return os.path.join(harness.BIN, name)


def parse_gbfs(data):
    """[(name, bytes)] in directory order, checking what a game relies on."""
    assert data[:16] == MAGIC, "magic"
    total, diroffset, count = struct.unpack_from("<IHH", data, 16)
    assert total == len(data) and diroffset == 32, (total, len(data), diroffset)
    entries = []
    for i in range(count):
        raw, length, offset = struct.unpack_from("<24sII", data, 32 + 32 * i)
        assert offset % 16 == 0 and offset + length <= total
        entries.append((raw.rstrip(b"\0"), data[offset:offset + length], raw))
    raws = [e[2] for e in entries]
    assert raws == sorted(raws) and len(set(raws)) == len(raws), "directory not sorted"
    return [(n, d) for n, d, _ in entries]


class ToolCase(harness.TestCase):
    """Runs our tools in a project folder of a fresh workspace."""

    def setUp(self):
        super().setUp()
        for name in ("gbafix", "gbfs", "padbin"):
            if not os.path.exists(tool(name)):
                self.skipTest("%s is not built" % name)
        os.makedirs(self.ws.project)

    def run_tool(self, *args, cwd=None, preexec=None):
        def child():
            harness.quiet_child()
            if preexec:
                preexec()
        result = subprocess.run([tool(args[0]), *args[1:]], cwd=cwd or self.ws.project,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                preexec_fn=child, timeout=harness.TIMEOUT)
        self.assertNoCrash(result)
        return result

    def assertRefused(self, result, toolname, *words):
        self.assertEqual(result.returncode, 1, result.stderr)
        line = result.stderr.decode(errors="replace")
        self.assertTrue(line.startswith(toolname + ": "), line)
        for word in words:
            self.assertIn(word, line)

    def path(self, name):
        return os.path.join(self.ws.project, name)


class ToolTest(ToolCase):
    def test_gbafix_on_short_and_odd_files(self):
        # (case, contents or None for "make a folder", words in the message)
        cases = [("empty", b"", ["shorter"]), ("one byte", b"\x00", ["shorter"]),
                 ("191 bytes", bytes(191), ["shorter"]),
                 ("text", b"not a rom at all\n", ["shorter"]),
                 ("a folder", None, ["not a regular file"])]
        for what, data, words in cases:
            with self.subTest(rom=what):
                name = "rom %s.gba" % what
                if data is None:
                    os.mkdir(self.path(name))
                else:
                    harness.write(self.path(name), data)
                before = harness.snapshot(self.ws.project)
                result = self.run_tool("gbafix", name, "-tTVQ_Advance", "-cTVQA", "-v1")
                self.assertRefused(result, "gbafix", name, *words)
                self.assertEqual(harness.snapshot(self.ws.project), before)
        result = self.run_tool("gbafix", "missing.gba")
        self.assertRefused(result, "gbafix", "missing.gba")
        self.assertFalse(os.path.exists(self.path("missing.gba")))

    def test_gbafix_at_the_edges(self):
        # Exactly a header, and a full 32 MiB cartridge: both fixed in place.
        for size in (192, 32 << 20):
            with self.subTest(size=size):
                rom = (bytes((i * 13) & 0xFF for i in range(256)) * (size // 256 + 1))[:size]
                harness.write(self.path("edge.gba"), rom)
                result = self.run_tool("gbafix", "edge.gba", "-tTVQ_Advance", "-cTVQA", "-v1")
                self.assertEqual(result.returncode, 0, result.stderr)
                fixed = harness.read(self.path("edge.gba"))
                self.assertEqual(len(fixed), size)
                self.assertEqual(fixed[0xA0:0xB0], b"TVQ_Advance\0TVQA")
                self.assertEqual(fixed[0xB2], 0x96)
                self.assertEqual((sum(fixed[0xA0:0xBE]) + 0x19) & 0xFF, 0)
                self.assertEqual(fixed[0xC0:], rom[0xC0:])
        for bad in ("-cTOOLONG", "-v256", "-v-1", "-r-1", "-"):
            with self.subTest(option=bad):
                before = harness.read(self.path("edge.gba"))
                self.assertRefused(self.run_tool("gbafix", "edge.gba", bad), "gbafix", bad)
                self.assertEqual(harness.read(self.path("edge.gba")), before)

    def test_padbin_huge_and_bad_counts(self):
        harness.write(self.path("main.gba"), b"x" * 1000)
        before = harness.snapshot(self.ws.project)
        for n in ("0", "-1", "+256", "1e3", "256x", "", "18446744073709551616",
                  "99999999999999999999999", str(1 << 40), str((1 << 30) + 2000)):
            with self.subTest(n=n):
                result = self.run_tool("padbin", n, "main.gba")
                self.assertRefused(result, "padbin")
                self.assertEqual(harness.snapshot(self.ws.project), before)
        # The largest padding allowed still works and is all zeros.
        result = self.run_tool("padbin", str(1 << 20), "main.gba")
        self.assertEqual(result.returncode, 0, result.stderr)
        data = harness.read(self.path("main.gba"))
        self.assertEqual(len(data), 1 << 20)
        self.assertEqual(data[:1000], b"x" * 1000)
        self.assertEqual(data[1000:].count(0xFF), len(data) - 1000)

    def test_padbin_on_empty_missing_and_folder(self):
        harness.write(self.path("empty.gba"), b"")
        result = self.run_tool("padbin", "256", "empty.gba")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(harness.read(self.path("empty.gba")), b"")
        self.assertRefused(self.run_tool("padbin", "256", "missing.gba"), "padbin", "missing.gba")
        self.assertFalse(os.path.exists(self.path("missing.gba")))
        os.mkdir(self.path("folder.gba"))
        self.assertRefused(self.run_tool("padbin", "256", "folder.gba"), "padbin", "folder.gba")

    def test_gbfs_with_5000_files(self):
        lz = self.path("lz")
        os.makedirs(lz)
        expected = {}
        for i in range(5000):
            name = ("f%05d" % (4999 - i)).encode() + b".lz"
            data = os.urandom(i % 97)
            harness.write(os.path.join(lz, name.decode()), data)
            expected[name] = data
        result = self.run_tool("gbfs", "big.gbfs", "lz\\*.lz")
        self.assertEqual(result.returncode, 0, result.stderr)
        entries = parse_gbfs(harness.read(self.path("big.gbfs")))
        self.assertEqual(dict(entries), expected)
        self.assertEqual(len(entries), 5000)

    def test_gbfs_names_at_the_limit(self):
        at_limit = "n" * 21 + ".lz"          # 24 bytes: stored without a NUL
        harness.write(self.path(at_limit), b"fits")
        harness.write(self.path("e.lz"), b"")  # an empty object is fine too
        result = self.run_tool("gbfs", "ok.gbfs", at_limit, "e.lz")
        self.assertEqual(result.returncode, 0, result.stderr)
        entries = parse_gbfs(harness.read(self.path("ok.gbfs")))
        self.assertEqual(entries, [(b"e.lz", b""), (at_limit.encode(), b"fits")])

        # 25 bytes, or the same name from two folders: refused, and the
        # archive of the last good run is still whole.
        too_long = "n" * 22 + ".lz"
        harness.write(self.path(too_long), b"too long")
        os.makedirs(self.path("other"))
        harness.write(self.path("other/e.lz"), b"same name")
        old = harness.read(self.path("ok.gbfs"))
        for args, words in (([too_long], ["24", too_long]), (["e.lz", "other/e.lz"], ["e.lz"]),
                            (["e.lz", "missing.lz"], ["missing.lz"])):
            with self.subTest(inputs=args):
                result = self.run_tool("gbfs", "ok.gbfs", *args)
                self.assertRefused(result, "gbfs", *words)
                self.assertEqual(harness.read(self.path("ok.gbfs")), old)
                self.assertEqual(sorted(n for n in os.listdir(self.ws.project) if n.startswith(".")),
                                 [], "temporary file left")

    def test_gbalz_at_its_limits(self):
        if not os.path.exists(tool("gbalz")):
            self.skipTest("gbalz is not built")
        harness.write(self.path("empty.bin"), b"")
        result = self.run_tool("gbalz", "empty.bin", "empty.lz")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(harness.read(self.path("empty.lz")), b"\x10\0\0\0")
        # 16 MiB does not fit the stream's 24-bit size: refused, old output kept.
        with open(self.path("huge.bin"), "wb") as f:
            f.truncate(1 << 24)
        harness.write(self.path("huge.lz"), b"last good stream")
        result = self.run_tool("gbalz", "huge.bin", "huge.lz")
        self.assertRefused(result, "gbalz", "huge.bin")
        self.assertEqual(harness.read(self.path("huge.lz")), b"last good stream")
        self.assertRefused(self.run_tool("gbalz", "missing.bin", "out.lz"), "gbalz", "missing.bin")
        self.assertFalse(os.path.exists(self.path("out.lz")))

    def test_tools_on_a_full_disk(self):
        disk = os.path.join(self.ws.root, "small")
        os.makedirs(disk)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", disk],
                          capture_output=True).returncode != 0:
            self.skipTest("cannot mount a small tmpfs here")
        self.addCleanup(subprocess.run, ["umount", disk], check=True)
        big = os.path.join(self.ws.root, "big.lz")
        harness.write(big, os.urandom(700 * 1024))
        harness.write(os.path.join(disk, "old.gbfs"), b"old archive")
        harness.write(os.path.join(disk, "rom.gba"), bytes(600 * 1024))
        before = harness.snapshot(disk)
        result = self.run_tool("gbfs", "old.gbfs", big, cwd=disk)
        self.assertRefused(result, "gbfs", "old.gbfs")
        self.assertEqual(harness.snapshot(disk), before)
        # The pad runs out of room part way: cut back to the old length.
        result = self.run_tool("padbin", str(1 << 20), "rom.gba", cwd=disk)
        self.assertRefused(result, "padbin", "rom.gba")
        self.assertEqual(harness.snapshot(disk), before)
        # The header is written where it is and needs no room.
        result = self.run_tool("gbafix", "rom.gba", "-tX", cwd=disk)
        self.assertEqual(result.returncode, 0, result.stderr)
        fixed = harness.read(os.path.join(disk, "rom.gba"))
        self.assertEqual(len(fixed), 600 * 1024)
        self.assertEqual(fixed[0xA0:0xAC], b"X" + bytes(11))
        self.assertEqual(fixed[0xC0:], bytes(600 * 1024 - 0xC0))


def sanitized(path):
    """A sanitizer build reserves terabytes of address space up front."""
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


def limit_address_space(megabytes):
    def apply():
        size = megabytes << 20
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return apply


class ToolLimits(ToolCase):
    """Memory that does not grow with the image, an append that is undone,
    and no exception that ends a tool uncaught."""

    def sparse(self, name, size, head=b""):
        with open(self.path(name), "wb") as f:
            f.write(head)
            f.truncate(size)
        return self.path(name)

    def run_measured(self, *args, limit=None):
        """Runs a tool to its end: (status, peak resident size in KiB)."""
        def child():
            harness.quiet_child()
            if limit:
                limit()
        process = subprocess.Popen([tool(args[0]), *args[1:]], cwd=self.ws.project,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=child)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = 0  # reaped here; keeps Popen from waiting again
        return os.waitstatus_to_exitcode(status), usage.ru_maxrss

    def test_gbafix_and_padbin_memory_does_not_grow_with_the_image(self):
        # A sanitizer build cannot run under an address space limit; its
        # peak memory still tells.
        limit = None if sanitized(tool("gbafix")) else limit_address_space(256)
        size = (2 << 30) + 1000
        head = bytes((i * 7 + 3) & 0xFF for i in range(4096))
        rom = self.sparse("huge.gba", size, head)
        for args in (["gbafix", "huge.gba", "-tTVQ_Advance", "-cTVQA", "-v1"],
                     ["padbin", "256", "huge.gba"]):
            status, peak = self.run_measured(*args, limit=limit)
            self.assertEqual(status, 0, args)
            self.assertLess(peak, 128 << 10, "%s: peak %d KiB" % (args[0], peak))
        self.assertEqual(os.path.getsize(rom), size + 24)
        with open(rom, "rb") as f:
            fixed = f.read(4096)
            f.seek(size - 16)
            tail = f.read()
        self.assertEqual(fixed[0xA0:0xB0], b"TVQ_Advance\0TVQA")
        self.assertEqual((sum(fixed[0xA0:0xBE]) + 0x19) & 0xFF, 0)
        self.assertEqual(fixed[0xC0:], head[0xC0:])
        self.assertEqual(tail, bytes(16) + b"\xff" * 24)
        self.assertEqual(os.listdir(self.ws.project), ["huge.gba"])

    def test_padbin_past_a_file_size_limit_leaves_the_old_length(self):
        data = bytes(range(256)) * 4 + b"tail"
        harness.write(self.path("rom.gba"), data)

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        result = self.run_tool("padbin", "65536", "rom.gba", preexec=small_files)
        self.assertRefused(result, "padbin", "rom.gba")
        self.assertEqual(harness.read(self.path("rom.gba")), data)
        self.assertEqual(os.listdir(self.ws.project), ["rom.gba"])

    def test_out_of_memory_is_a_message_not_an_abort(self):
        if sanitized(tool("gbalz")):
            self.skipTest("sanitizer build: no address space limit")
        harness.write(self.path("in.bin"), os.urandom(15 << 20))
        harness.write(self.path("out.lz"), b"last good stream")
        result = self.run_tool("gbalz", "in.bin", "out.lz", preexec=limit_address_space(32))
        self.assertRefused(result, "gbalz", "memory")
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
        self.assertEqual(harness.read(self.path("out.lz")), b"last good stream")
        self.assertEqual(sorted(os.listdir(self.ws.project)), ["in.bin", "out.lz"])


class ToolSignals(ToolCase):
    """SIGINT, SIGTERM or SIGHUP while a tool writes: the tool removes its
    temporary (or cuts its append back) and ends as the signal would.

    The tool is stopped (SIGSTOP) as soon as its write is seen under way,
    sent the signal and let go on, so the signal always lands mid-write; a
    run that finished before it could be stopped is tried again larger."""

    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

    def stop_mid_write(self, args, under_way, sizes, ignored=()):
        """Starts the tool for each of `sizes` until under_way(size) is seen
        while it runs; returns (process, size) with the process stopped."""
        def child():
            harness.quiet_child()
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)
        for size in sizes:
            process = subprocess.Popen([tool(args[0]), *args[1](size)], cwd=self.ws.project,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, preexec_fn=child)
            while process.poll() is None and not under_way(size):
                pass
            if process.poll() is None:
                os.kill(process.pid, signal.SIGSTOP)
                _, status = os.waitpid(process.pid, os.WUNTRACED)
                if os.WIFSTOPPED(status) and under_way(size):
                    return process, size
                os.kill(process.pid, signal.SIGCONT)
            process.communicate(timeout=harness.TIMEOUT)
        self.fail("the tool always finished before it could be stopped")

    def end_with(self, process, sig):
        os.kill(process.pid, sig)
        os.kill(process.pid, signal.SIGCONT)
        _, status = os.waitpid(process.pid, 0)
        process.returncode = 0  # reaped here; keeps Popen from waiting again
        process.stderr.close()
        self.assertTrue(os.WIFSIGNALED(status), "ended by exit %d" % os.WEXITSTATUS(status))
        self.assertEqual(os.WTERMSIG(status), sig)

    def test_gbfs_leaves_no_temporary_and_the_old_archive(self):
        old = b"archive of the last good run"
        for sig in self.SIGNALS:
            with self.subTest(signal=sig.name):
                harness.write(self.path("data.gbfs"), old)

                def args(size):
                    with open(self.path("big.lz"), "wb") as f:
                        f.truncate(size)
                    return ["data.gbfs", "big.lz"]

                def under_way(size):
                    temps = [n for n in os.listdir(self.ws.project) if n.startswith("data.gbfs.")]
                    return bool(temps) and 0 < os.path.getsize(self.path(temps[0])) < size
                process, _ = self.stop_mid_write(["gbfs", args], under_way,
                                                 [256 << 20, 1 << 30, 2 << 30])
                self.end_with(process, sig)
                self.assertEqual(sorted(os.listdir(self.ws.project)), ["big.lz", "data.gbfs"])
                self.assertEqual(harness.read(self.path("data.gbfs")), old)

    def test_padbin_cuts_its_pad_back(self):
        data = b"rom image " * 100
        for sig in self.SIGNALS:
            with self.subTest(signal=sig.name):
                harness.write(self.path("rom.gba"), data)

                def args(size):
                    return [str(size), "rom.gba"]

                def under_way(size):
                    return len(data) < os.path.getsize(self.path("rom.gba")) < size
                process, _ = self.stop_mid_write(["padbin", args], under_way, [1 << 30])
                self.end_with(process, sig)
                self.assertEqual(os.listdir(self.ws.project), ["rom.gba"])
                self.assertEqual(harness.read(self.path("rom.gba")), data)

    def test_a_signal_ignored_by_whoever_started_the_tool_stays_ignored(self):
        # As under nohup: SIGHUP ignored from the start does not end the pad.
        data = b"rom image " * 100
        harness.write(self.path("rom.gba"), data)

        def under_way(size):
            return len(data) < os.path.getsize(self.path("rom.gba")) < size
        process, size = self.stop_mid_write(["padbin", lambda size: [str(size), "rom.gba"]],
                                            under_way, [1 << 30], ignored=[signal.SIGHUP])
        os.kill(process.pid, signal.SIGHUP)
        os.kill(process.pid, signal.SIGCONT)
        _, stderr = process.communicate(timeout=harness.TIMEOUT)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(os.path.getsize(self.path("rom.gba")), size)


if __name__ == "__main__":
    unittest.main()
