"""A pause on a terminal puts it in raw mode; whatever ends the program
while it waits (Ctrl-C, Ctrl-\\, kill, hang-up, any signal that ends a
process) leaves the terminal in its normal mode, and a key press (an arrow
or function key too) ends the pause as usual. A signal that ends a build
while a tool runs ends the tool and all it started, and a copy it cuts short
leaves no temporary."""
import fcntl
import os
import select
import signal
import subprocess
import termios
import time
import unittest

import harness
from harness import ARCHIVE

LFLAG = 3
NORMAL = termios.ICANON | termios.ECHO


class Terminal:
    """A pty whose slave is the program's controlling terminal."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        attrs = termios.tcgetattr(self.slave)
        attrs[LFLAG] |= NORMAL | termios.ISIG
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.seen = b""

    def pending(self):
        """What is left unread in the terminal's input, after the program."""
        attrs = termios.tcgetattr(self.slave)
        attrs[LFLAG] &= ~termios.ICANON
        attrs[6][termios.VMIN] = 0
        attrs[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        try:
            return os.read(self.slave, 100)
        except BlockingIOError:
            return b""

    def start(self, ws, **env):
        def child():
            harness.quiet_child()
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        return subprocess.Popen([harness.program(ARCHIVE)], cwd=ws.project, stdin=self.slave,
                                stdout=self.slave, stderr=self.slave, env=ws.env(**env),
                                preexec_fn=child)

    def read_until(self, marker, child):
        deadline = time.monotonic() + harness.TIMEOUT
        while marker not in self.seen:
            if time.monotonic() > deadline:
                raise AssertionError("never saw %r in %r" % (marker, self.seen[-400:]))
            if child.poll() is not None and not select.select([self.master], [], [], 0)[0]:
                raise AssertionError("ended (%s) before %r: %r" % (child.returncode, marker,
                                                                    self.seen[-400:]))
            if select.select([self.master], [], [], 0.1)[0]:
                try:
                    self.seen += os.read(self.master, 4096)
                except OSError:
                    pass

    def wait_raw(self):
        """The prompt comes first, raw mode just after it."""
        deadline = time.monotonic() + harness.TIMEOUT
        while termios.tcgetattr(self.slave)[LFLAG] & NORMAL:
            if time.monotonic() > deadline:
                raise AssertionError("the pause never put the terminal in raw mode")
            time.sleep(0.01)

    def drain(self, child):
        while child.poll() is None:
            if select.select([self.master], [], [], 0.1)[0]:
                try:
                    self.seen += os.read(self.master, 4096)
                except OSError:
                    break
        child.wait(timeout=harness.TIMEOUT)

    def mode(self):
        return termios.tcgetattr(self.slave)[LFLAG] & NORMAL

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class InterruptTest(harness.TestCase):
    def pausing(self, **env):
        self.ws.archive_project()
        term = Terminal()
        self.addCleanup(term.close)
        child = term.start(self.ws, **env)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        term.read_until(harness.FINAL_PROMPT, child)
        term.wait_raw()
        return term, child

    def test_signals_during_a_pause_restore_the_terminal(self):
        # (how it is ended, signal the program should die of)
        cases = [("Ctrl-C typed", lambda t, c: os.write(t.master, b"\x03"), signal.SIGINT),
                 ("Ctrl-\\ typed", lambda t, c: os.write(t.master, b"\x1c"), signal.SIGQUIT),
                 ("SIGINT sent", lambda t, c: c.send_signal(signal.SIGINT), signal.SIGINT),
                 ("SIGTERM sent", lambda t, c: c.send_signal(signal.SIGTERM), signal.SIGTERM),
                 ("SIGHUP sent", lambda t, c: c.send_signal(signal.SIGHUP), signal.SIGHUP)]
        for other in ("SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGXCPU",
                      "SIGXFSZ", "SIGPWR"):
            number = getattr(signal, other)
            cases.append((other + " sent", lambda t, c, n=number: c.send_signal(n), number))
        for failing in (False, True):
            for what, end, dies_of in cases:
                with self.subTest(how=what, failed_stage=failing):
                    self.fresh()
                    term, child = self.pausing(**({"FIXTURE_FAIL": "gcc"} if failing else {}))
                    end(term, child)
                    term.drain(child)
                    self.assertEqual(child.returncode, -dies_of)
                    self.assertEqual(term.mode(), NORMAL, "terminal left in raw mode")
                    if not failing:
                        # The image was finished before the pause; it stays.
                        tvq = os.path.join(self.ws.project, "tvq.gba")
                        self.assertEqual(harness.read(tvq),
                                         harness.expected_archive_image(self.ws.project))

    def test_a_key_ends_the_pause_and_restores_the_terminal(self):
        term, child = self.pausing()
        os.write(term.master, b"q")
        term.drain(child)
        self.assertEqual(child.returncode, 0)
        self.assertEqual(term.mode(), NORMAL)
        # On a terminal the program paints: colour and the clear screen go out.
        self.assertIn(b"\x1b[", term.seen)


    def test_a_non_blocking_terminal_still_waits_for_the_key(self):
        term = Terminal()
        self.addCleanup(term.close)
        os.set_blocking(term.slave, False)
        self.ws.archive_project()
        child = term.start(self.ws)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        term.read_until(harness.FINAL_PROMPT, child)
        term.wait_raw()
        self.assertIsNone(child.poll(), "the pause ended without a key")
        os.write(term.master, b"q")
        term.drain(child)
        self.assertEqual(child.returncode, 0)
        self.assertEqual(term.mode(), NORMAL)

    def test_a_key_sent_as_several_bytes_is_one_key(self):
        # Arrows and function keys, and characters of a UTF-8 terminal.
        keys = [b"q", b"\x1b[A", b"\x1bOP", b"\x1b[15~", b"\x1b[1;5C", b"\x1b[[A",
                b"\x1bx", "é".encode(), "€".encode(), "🎮".encode()]
        for key in keys:
            with self.subTest(key=key):
                self.fresh()
                term, child = self.pausing()
                # Sent in one go, as a terminal sends a key's sequence; the
                # marker after it is the next key, for the shell.
                os.write(term.master, key + b"m")
                term.drain(child)
                self.assertEqual(child.returncode, 0)
                self.assertEqual(term.mode(), NORMAL)
                self.assertEqual(term.pending(), b"m")


class EndedWhileAToolRuns(harness.TestCase):
    """A tool and the child it starts wait for a file; the build is ended."""

    def start_waiting(self, tool, preexec=harness.quiet_child, **kw):
        self.ws.archive_project()
        self.gate = os.path.join(self.ws.root, "go")
        env = self.ws.env(FIXTURE_WAIT="%s:%s" % (tool, self.gate))
        child = subprocess.Popen([harness.program(ARCHIVE)], cwd=self.ws.project, env=env,
                                 preexec_fn=preexec, **kw)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        self.addCleanup(lambda: harness.write(self.gate, ""))
        deadline = time.monotonic() + harness.TIMEOUT
        pids = []
        while len(pids) < 2:
            self.assertLess(time.monotonic(), deadline, "the tool never started")
            self.assertIsNone(child.poll(), "ended before the tool ran")
            if os.path.exists(self.gate + ".pids"):
                pids = [int(p) for p in harness.read(self.gate + ".pids").split()]
            time.sleep(0.01)
        return child, pids

    def assertGone(self, pids):
        deadline = time.monotonic() + harness.TIMEOUT
        for pid in pids:
            while True:
                try:
                    os.kill(pid, 0)
                except ProcessLookupError:
                    break
                self.assertLess(time.monotonic(), deadline, "tool %d still running" % pid)
                time.sleep(0.01)

    def test_a_signal_to_the_build_alone_ends_the_tool_and_its_children(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.fresh()
                child, pids = self.start_waiting("gcc", start_new_session=True,
                                                 stdin=subprocess.DEVNULL,
                                                 stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL)
                child.send_signal(sig)
                child.wait(timeout=harness.TIMEOUT)
                self.assertEqual(child.returncode, -sig)
                self.assertGone(pids)
                # The stage never finished: no report, no link.
                self.assertEqual([c[0] for c in self.ws.calls()], ["gbfs", "gcc"])

    def on_terminal(self, tool, stdout=None):
        term = Terminal()
        self.addCleanup(term.close)

        def child_setup():
            harness.quiet_child()
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        child, pids = self.start_waiting(tool, preexec=child_setup, stdin=term.slave,
                                         stdout=stdout or term.slave, stderr=term.slave)
        return term, child, pids

    def test_ctrl_c_typed_while_a_tool_runs_ends_it_and_the_build(self):
        # With output to a pipe (| tee, | less) the terminal stays with the
        # build's group, and the build passes Ctrl-C on.
        for piped in (False, True):
            with self.subTest(output_piped=piped):
                self.fresh()
                term, child, pids = self.on_terminal("gcc", subprocess.PIPE if piped else None)
                os.write(term.master, b"\x03")
                if piped:
                    child.communicate(timeout=harness.TIMEOUT)
                term.drain(child)
                self.assertEqual(child.returncode, -signal.SIGINT)
                self.assertGone(pids)

    def test_ctrl_z_typed_with_no_shell_to_resume_it_changes_nothing(self):
        # Run as a session of its own, nobody could continue a stopped
        # build: like the kernel, it carries on.
        term, child, pids = self.on_terminal("gcc")
        os.write(term.master, b"\x1a")
        term.read_until(b"^Z", child)
        harness.write(self.gate, "")
        term.read_until(harness.FINAL_PROMPT, child)
        term.wait_raw()
        os.write(term.master, b"q")
        term.drain(child)
        self.assertEqual(child.returncode, 0, term.seen[-400:])
        self.assertEqual(harness.read(os.path.join(self.ws.project, "tvq.gba")),
                         harness.expected_archive_image(self.ws.project))


class CopyCutShort(harness.TestCase):
    def test_a_signal_during_copy_leaves_no_temporary(self):
        big = os.path.join(self.ws.root, "big.gba")
        with open(big, "wb") as f:
            f.truncate(64 << 20)
        os.makedirs(self.ws.project)
        caught = 0
        # The copy takes a while; a round that finishes first is tried again.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP) * 3:
            if caught == 3:
                break
            line = "copy /b ..\\big.gba+..\\big.gba+..\\big.gba main2.gba>nul"
            child = subprocess.Popen([harness.INTERPRET, line], cwd=self.ws.project,
                                     env=self.ws.env(), preexec_fn=harness.quiet_child,
                                     start_new_session=True)
            self.addCleanup(lambda c=child: c.poll() is None and c.kill())
            seen = False
            while child.poll() is None and not seen:
                seen = any(n.startswith(".main2.gba.") for n in os.listdir(self.ws.project))
            if seen:
                child.send_signal(sig)
            child.wait(timeout=harness.TIMEOUT)
            if child.returncode == -sig:
                caught += 1
            harness.TestCase.assertNoTemporaries(self, self.ws.project)
            if os.path.exists(os.path.join(self.ws.project, "main2.gba")):
                # Finished before the signal: whole, then.
                self.assertEqual(os.path.getsize(os.path.join(self.ws.project, "main2.gba")),
                                 3 * (64 << 20))
                os.remove(os.path.join(self.ws.project, "main2.gba"))
        self.assertEqual(caught, 3, "never caught a copy in its course")


if __name__ == "__main__":
    unittest.main()
