"""A pause on a terminal puts it in raw mode; whatever ends the program
while it waits (Ctrl-C, Ctrl-\\, kill, hang-up) leaves the terminal in its
normal mode, and a key press ends the pause as usual."""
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


if __name__ == "__main__":
    unittest.main()
