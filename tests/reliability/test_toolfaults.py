"""A tool that dies, cannot run or is not there, or a drive C that leads
nowhere: the user gets the stage report or a clear message, the program
ends with status 1, and it never crashes or hands anything to a shell."""
import os
import shutil
import signal
import unittest

import harness
from harness import ARCHIVE, MULTISOURCE

GCC = os.path.join("devkitadv", "bin", "gcc")
OBJCOPY = os.path.join("devkitadv", "bin", "objcopy")
GBAFIX = os.path.join("devkitadv", "tools", "gbafix")


def remove(rel):
    return lambda ws: os.remove(os.path.join(ws.drive, rel))


def not_executable(rel):
    return lambda ws: os.chmod(os.path.join(ws.drive, rel), 0o644)


def folder_instead(rel):
    def change(ws):
        path = os.path.join(ws.drive, rel)
        os.remove(path)
        os.mkdir(path)
    return change


def contents(rel, data):
    """Replace the tool with an executable file holding data; if anything
    ran it through a shell, the canary file would appear."""
    def change(ws):
        path = os.path.join(ws.drive, rel)
        harness.write(path, data % os.path.join(ws.root, "canary").encode())
        os.chmod(path, 0o755)
    return change


class ToolFaultTest(harness.TestCase):
    def run_archive(self, change=None, **env):
        self.ws.archive_project()
        if change:
            change(self.ws)
        before = harness.snapshot(self.ws.project)
        result = self.ws.run(ARCHIVE, env=self.ws.env(**env))
        self.assertNoCrash(result)
        self.assertOnlyPipelineFilesChanged(before, harness.snapshot(self.ws.project))
        self.assertFalse(os.path.exists(os.path.join(self.ws.root, "canary")), "a shell ran")
        self.assertEqual(result.stdout.count(harness.FINAL_PROMPT), 1)
        return result

    def test_compiler_faults_end_in_the_compile_report(self):
        # (case, change to drive C, fixture faults, words on stderr or, the
        # fixture's own, on stdout)
        cases = [
            ("killed by SIGSEGV", None, {"FIXTURE_SIGNAL": "gcc:%d" % signal.SIGSEGV},
             ("stderr", b"was ended by signal %d" % signal.SIGSEGV)),
            ("killed by SIGKILL", None, {"FIXTURE_SIGNAL": "gcc:%d" % signal.SIGKILL},
             ("stderr", b"was ended by signal %d" % signal.SIGKILL)),
            ("aborted", None, {"FIXTURE_SIGNAL": "gcc:%d" % signal.SIGABRT},
             ("stderr", b"was ended by signal %d" % signal.SIGABRT)),
            ("pipe signal", None, {"FIXTURE_SIGNAL": "gcc:%d" % signal.SIGPIPE},
             ("stderr", b"was ended by signal %d" % signal.SIGPIPE)),
            ("fails", None, {"FIXTURE_FAIL": "gcc"}, ("stdout", b"gcc: failing as asked")),
            ("missing", remove(GCC), {}, ("stderr", b"is not recognized")),
            ("not executable", not_executable(GCC), {}, ("stderr", b"Access is denied")),
            ("a folder", folder_instead(GCC), {}, ("stderr", b"Access is denied")),
            ("shell text without #!", contents(GCC, b"touch '%s'\n"), {}, ("stderr", b"cannot run")),
            ("#! to a missing interpreter", contents(GCC, b"#!/nonexistent/sh\ntouch '%s'\n"), {},
             ("stderr", b"cannot run")),
            ("drive C leads nowhere", None, {"VORNAKIT_DRIVE_C": "/nonexistent/drive c"},
             ("stderr", b"is not recognized")),
        ]
        for what, change, env, (stream, message) in cases:
            with self.subTest(gcc=what):
                self.fresh()
                result = self.run_archive(change, **env)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"Compilation failed.", result.stdout)
                self.assertIn(message, getattr(result, stream))
                self.assertNotIn(b"Making an .elf", result.stdout)
                self.assertFalse(os.path.exists(os.path.join(self.ws.project, "tvq.gba")))

    def test_converter_faults_end_in_the_rom_report(self):
        for what, change, env in [("killed", None, {"FIXTURE_SIGNAL": "objcopy:%d" % signal.SIGSEGV}),
                                  ("missing", remove(OBJCOPY), {}),
                                  ("not executable", not_executable(OBJCOPY), {})]:
            with self.subTest(objcopy=what):
                self.fresh()
                result = self.run_archive(change, **env)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"There are problems with main.elf.", result.stdout)
                self.assertFalse(os.path.exists(os.path.join(self.ws.project, "tvq.gba")))

    def test_housekeeping_faults_do_not_stop_the_build(self):
        # (case, change, fixture faults, whether tvq.gba is still made)
        cases = [
            ("gbfs killed", None, {"FIXTURE_SIGNAL": "gbfs:%d" % signal.SIGSEGV}, False),
            ("gbfs missing", lambda ws: os.remove(os.path.join(ws.project, "lz/tools/gbfs")), {},
             False),
            ("padbin missing", lambda ws: os.remove(os.path.join(ws.project, "lz/tools/padbin")),
             {}, True),
            ("padbin killed", None, {"FIXTURE_SIGNAL": "padbin:%d" % signal.SIGKILL}, True),
            ("gbafix fails", None, {"FIXTURE_FAIL": "gbafix"}, True),
            ("gbafix not executable", not_executable(GBAFIX), {}, True),
            ("ee.dat missing", lambda ws: os.remove(os.path.join(ws.project, "ee.dat")), {}, False),
        ]
        for what, change, env, made in cases:
            with self.subTest(case=what):
                self.fresh()
                result = self.run_archive(change, **env)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"ROM Built!", result.stdout)
                self.assertEqual(os.path.exists(os.path.join(self.ws.project, "tvq.gba")), made)
                self.assertNoTemporaries(self.ws.project)
                # The clean-up after the copies still ran.
                for gone in ("main.gba", "main.o", "main.elf"):
                    self.assertFalse(os.path.exists(os.path.join(self.ws.project, gone)), gone)

    def test_drive_c_not_mapped(self):
        # A copy of the program with no drive_c beside it and no variable.
        self.ws.multisource_project()
        lonely = os.path.join(self.ws.root, "lonely", "bin")
        os.makedirs(lonely)
        shutil.copy2(harness.program(MULTISOURCE), lonely)
        env = self.ws.env(VORNAKIT_DRIVE_C=None)
        result = harness.subprocess.run([os.path.join(lonely, MULTISOURCE)], cwd=self.ws.project,
                                        stdin=harness.subprocess.DEVNULL, capture_output=True,
                                        env=env, preexec_fn=harness.quiet_child,
                                        start_new_session=True, timeout=harness.TIMEOUT)
        self.assertNoCrash(result)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"Compilation failed.", result.stdout)
        self.assertIn(b"is not recognized", result.stderr)
        self.assertFalse(self.ws.calls(), "a tool ran")


if __name__ == "__main__":
    unittest.main()
