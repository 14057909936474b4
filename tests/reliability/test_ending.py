"""How a run ends and what it leaves: a killed run's tools keep the next
run waiting, a run ended by a signal ends only once its tools are gone,
Ctrl-C stops the shell loop that started it, the folder is free during the
final pause, a tool outside the terminal's foreground group writes freely
under `stty tostop`, a folder that cannot be locked says so, and the
terminal gets its own colours back."""
import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import termios
import time
import unittest

import harness
from harness import ARCHIVE
from test_interrupt import Terminal
from test_readonly import NOBODY, as_user, open_up

WAITING = b"another build is running in this folder"


def alive(pid):
    """Running, or stopped: a zombie waiting to be reaped has ended."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def controlling(term):
    """A new session whose controlling terminal is the one on stderr."""
    def child():
        harness.quiet_child()
        os.setsid()
        fcntl.ioctl(2, termios.TIOCSCTTY, 0)
    return child


class KilledRun(harness.TestCase):
    def test_a_run_killed_while_a_tool_writes_leaves_the_next_run_a_whole_cartridge(self):
        # objcopy keeps appending to main.gba by name; kill -9 leaves it
        # running. The next run must not build beside it.
        romsize = 4096 * 40
        for round in range(5):
            with self.subTest(round=round):
                ws = self.fresh()
                ws.archive_project()
                first = subprocess.Popen(
                    [harness.program(ARCHIVE)], cwd=ws.project,
                    env=ws.env(FIXTURE_DRIP="5", FIXTURE_ROMSIZE=str(romsize)),
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, preexec_fn=harness.quiet_child,
                    start_new_session=True)
                self.addCleanup(lambda c=first: c.poll() is None and c.kill())
                deadline = time.monotonic() + harness.TIMEOUT
                while not os.path.exists(os.path.join(ws.project, "main.gba")):
                    self.assertLess(time.monotonic(), deadline, "objcopy never started")
                    time.sleep(0.002)
                first.kill()
                first.wait()
                second = ws.run(ARCHIVE, env=ws.env(FIXTURE_ROMSIZE=str(romsize)))
                self.assertEqual(second.returncode, 0, second.stderr[-400:])
                self.assertEqual(harness.read(os.path.join(ws.project, "tvq.gba")),
                                 harness.expected_archive_image(ws.project, romsize))
                self.assertIn(WAITING, second.stderr)


class DeafTool(harness.TestCase):
    """gcc and the child it starts wait for a file; one or both ignore the
    signals that end a build."""

    def start(self, deaf):
        self.ws.archive_project()
        self.gate = os.path.join(self.ws.root, "go")
        self.addCleanup(lambda: harness.write(self.gate, ""))
        env = self.ws.env(FIXTURE_WAIT="gcc:" + self.gate, FIXTURE_DEAF=deaf)
        # Into a file: a pipe would stay open as long as a tool lives.
        self.errors = os.path.join(self.ws.root, "errors")
        with open(self.errors, "wb") as err:
            child = subprocess.Popen([harness.program(ARCHIVE)], cwd=self.ws.project, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=err, preexec_fn=harness.quiet_child,
                                     start_new_session=True)
        self.addCleanup(lambda: child.poll() is None and child.kill())
        deadline = time.monotonic() + harness.TIMEOUT
        pids = []
        while len(pids) < 2:
            self.assertLess(time.monotonic(), deadline, "the tool never started")
            if os.path.exists(self.gate + ".pids"):
                pids = [int(p) for p in harness.read(self.gate + ".pids").split()]
            time.sleep(0.01)
        self.addCleanup(lambda: [os.kill(p, signal.SIGKILL) for p in pids if alive(p)])
        return child, pids

    def test_a_run_ended_by_a_signal_ends_after_its_tools_even_deaf_ones(self):
        for deaf in ("child", "all"):
            for sig in (signal.SIGTERM, signal.SIGINT):
                with self.subTest(deaf=deaf, signal=sig.name):
                    self.fresh()
                    child, pids = self.start(deaf)
                    child.send_signal(sig)
                    try:
                        child.wait(timeout=20)
                    except subprocess.TimeoutExpired:
                        self.fail("the build waits for ever for a tool that ignores %s" % sig.name)
                    self.assertEqual([p for p in pids if alive(p)], [],
                                     "the build ended before its tools")
                    self.assertEqual(child.returncode, -sig)
                    self.assertIn(b"did not end on " + sig.name.encode(),
                                  harness.read(self.errors))


class ShellLoop(harness.TestCase):
    def test_ctrl_c_during_a_tool_stops_the_shell_loop_that_runs_the_build(self):
        for shell in ("bash", "dash"):
            with self.subTest(shell=shell):
                ws = self.fresh()
                ws.archive_project()
                gate = os.path.join(ws.root, "go")
                term = Terminal()
                self.addCleanup(term.close)
                script = ('for i in 1 2 3; do "%s" </dev/null; echo "status $?"; done; '
                          'echo loop-done' % harness.program(ARCHIVE))
                child = subprocess.Popen([shell, "-c", script], cwd=ws.project,
                                         env=ws.env(FIXTURE_WAIT="gcc:" + gate),
                                         stdin=term.slave, stdout=term.slave,
                                         stderr=term.slave, preexec_fn=controlling(term))
                self.addCleanup(lambda: child.poll() is None and child.kill())
                self.addCleanup(lambda: harness.write(gate, ""))
                deadline = time.monotonic() + harness.TIMEOUT
                while not os.path.exists(gate + ".pids") or \
                        len(harness.read(gate + ".pids").split()) < 2:
                    self.assertLess(time.monotonic(), deadline, "the tool never started")
                    time.sleep(0.01)
                os.write(term.master, b"\x03")
                # A loop that went on would wait for the gate in round two.
                harness.write(gate, "")
                term.drain(child)
                while select.select([term.master], [], [], 0.2)[0]:
                    term.seen += os.read(term.master, 4096)
                self.assertEqual(child.returncode, -signal.SIGINT, term.seen[-300:])
                self.assertNotIn(b"loop-done", term.seen)
                self.assertEqual(len(ws.called("gbfs")), 1, "the loop ran the build again")


class FolderFree(harness.TestCase):
    def test_a_second_run_goes_ahead_while_the_first_waits_for_its_key(self):
        # At the final pause, and at a failed stage's pause.
        for fail in (None, "gcc"):
            with self.subTest(failing=fail):
                ws = self.fresh()
                ws.archive_project()
                first = subprocess.Popen([harness.program(ARCHIVE)], cwd=ws.project,
                                         env=ws.env(FIXTURE_FAIL=fail), stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                         preexec_fn=harness.quiet_child,
                                         start_new_session=True)
                self.addCleanup(lambda c=first: c.poll() is None and c.kill())
                seen = b""
                deadline = time.monotonic() + harness.TIMEOUT
                while harness.FINAL_PROMPT not in seen:
                    self.assertLess(time.monotonic(), deadline, "no pause: %r" % seen[-200:])
                    if select.select([first.stdout], [], [], 0.1)[0]:
                        seen += os.read(first.stdout.fileno(), 4096)
                try:
                    second = subprocess.run([harness.program(ARCHIVE)], cwd=ws.project,
                                            env=ws.env(), stdin=subprocess.DEVNULL,
                                            capture_output=True, timeout=15,
                                            preexec_fn=harness.quiet_child,
                                            start_new_session=True)
                except subprocess.TimeoutExpired:
                    self.fail("the second run waited for the first one's key")
                self.assertNotIn(WAITING, second.stderr)
                self.assertEqual(second.returncode, 0, second.stderr[-400:])
                self.assertIsNone(first.poll(), "the first run did not wait for its key")
                first.communicate(b"q", timeout=harness.TIMEOUT)
                self.assertEqual(first.returncode, 1 if fail else 0)
                self.assertEqual(harness.read(os.path.join(ws.project, "tvq.gba")),
                                 harness.expected_archive_image(ws.project))


class StopOnOutput(harness.TestCase):
    def test_a_tool_writing_to_the_terminal_under_tostop_with_output_piped(self):
        # vornakit | cat: the terminal stays with the pipeline; the tools'
        # warnings go to it all the same.
        self.ws.archive_project()
        term = Terminal()
        self.addCleanup(term.close)
        attrs = termios.tcgetattr(term.slave)
        attrs[3] |= termios.TOSTOP
        termios.tcsetattr(term.slave, termios.TCSANOW, attrs)
        child = subprocess.Popen([harness.program(ARCHIVE)], cwd=self.ws.project,
                                 env=self.ws.env(FIXTURE_WARNLINES="2"),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=term.slave, preexec_fn=controlling(term))
        self.addCleanup(lambda: child.poll() is None and child.kill())
        try:
            out, _ = child.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("the build never finished")
        while select.select([term.master], [], [], 0.2)[0]:
            term.seen += os.read(term.master, 4096)
        self.assertEqual(child.returncode, 0, term.seen[-400:])
        for tool in ("gbfs", "gcc", "objcopy", "padbin"):
            self.assertIn(tool.encode() + b": warning 1", term.seen)
        self.assertIn(b"ROM Built!", out)
        self.assertEqual(harness.read(os.path.join(self.ws.project, "tvq.gba")),
                         harness.expected_archive_image(self.ws.project))


class UnreadableFolder(harness.TestCase):
    def test_a_folder_that_cannot_be_read_is_said_to_be_unlocked(self):
        # A copy of the program beside the project: the build tree may be
        # where the other user cannot go (a checkout under /root).
        own = os.path.join(self.ws.root, "bin")
        os.makedirs(own, exist_ok=True)
        shutil.copy2(harness.program(ARCHIVE), own)
        self.ws.archive_project()
        open_up(self.ws.root)
        probe = subprocess.run(["test", "-x", os.path.join(own, ARCHIVE)], preexec_fn=as_user)
        if probe.returncode != 0:
            self.skipTest("the build cannot be run by another user")
        harness.write(self.ws.log, "")
        os.chmod(self.ws.log, 0o666)
        os.chmod(self.ws.project, 0o333)
        result = subprocess.run([os.path.join(own, ARCHIVE)], cwd=self.ws.project,
                                stdin=subprocess.DEVNULL, env=self.ws.env(), preexec_fn=as_user,
                                capture_output=True, start_new_session=True, timeout=harness.TIMEOUT)
        self.assertIn(b"cannot lock this folder", result.stderr)
        self.assertIn(self.ws.project.encode(), result.stderr)


class ColourAtTheEnd(harness.TestCase):
    """The last colour stays for all the run writes; the terminal has its
    own colours back once the run has ended, however it ends."""

    def test_the_terminal_colours_are_reset_at_the_end(self):
        def by_key(term, child):
            term.read_until(harness.FINAL_PROMPT, child)
            term.wait_raw()
            os.write(term.master, b"q")

        def by_sigterm_at_pause(term, child):
            term.read_until(harness.FINAL_PROMPT, child)
            term.wait_raw()
            child.send_signal(signal.SIGTERM)

        def by_ctrl_c_in_a_tool(term, child):
            deadline = time.monotonic() + harness.TIMEOUT
            while not os.path.exists(self.gate + ".pids") or \
                    len(harness.read(self.gate + ".pids").split()) < 2:
                self.assertLess(time.monotonic(), deadline, "the tool never started")
                time.sleep(0.01)
            os.write(term.master, b"\x03")

        # (how it ends, status, whether gcc waits, the run's last colour)
        cases = [("key", by_key, 0, False, b"\x1b[0;95;45m"),
                 ("SIGTERM at the pause", by_sigterm_at_pause, -signal.SIGTERM, False,
                  b"\x1b[0;95;45m"),
                 ("Ctrl-C in a tool", by_ctrl_c_in_a_tool, -signal.SIGINT, True,
                  b"\x1b[0;91;40m")]
        for what, end, status, waits, last in cases:
            with self.subTest(ended_by=what):
                ws = self.fresh()
                ws.archive_project()
                self.gate = os.path.join(ws.root, "go")
                self.addCleanup(lambda g=self.gate: harness.write(g, ""))
                term = Terminal()
                self.addCleanup(term.close)
                child = term.start(ws, FIXTURE_WAIT="gcc:" + self.gate if waits else None)
                self.addCleanup(lambda c=child: c.poll() is None and c.kill())
                end(term, child)
                term.drain(child)
                # What it wrote before ending and was not read yet.
                while select.select([term.master], [], [], 0.2)[0]:
                    term.seen += os.read(term.master, 4096)
                self.assertEqual(child.returncode, status)
                colours = re.findall(rb"\x1b\[[0-9;]*m", term.seen)
                self.assertEqual(colours[-2:], [last, b"\x1b[0m"],
                                 "the terminal keeps the run's colour")


if __name__ == "__main__":
    unittest.main()
