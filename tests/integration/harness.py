"""Runs the built programs in a fresh project folder over the fixture toolchain."""
import os
import sys
import unittest
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

import vornakit_harness as vh  # noqa: E402

BIN = os.environ.get("VORNAKIT_BIN_DIR", os.path.join(HERE, "..", "..", "build", "bin"))

BANNER = [line.encode() for line in vh.BANNER]
COMPILING, COMPILED = vh.COMPILING.encode(), vh.COMPILED.encode()
LINKING, LINKED = vh.LINKING.encode(), vh.LINKED.encode()
CONVERTING, CONVERTED = vh.CONVERTING.encode(), vh.CONVERTED.encode()
PROMPT, COPIED = vh.PROMPT.encode(), vh.COPIED.encode()
COMPILE_FAILED = vh.COMPILE_FAILED.encode()
NO_OBJECT, BAD_OBJECT = vh.NO_OBJECT.encode(), vh.BAD_OBJECT.encode()
NO_ELF, BAD_ELF = vh.NO_ELF.encode(), vh.BAD_ELF.encode()
FAILING = b"failing as asked"  # the fixture tool's words when FIXTURE_FAIL names it


@dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    calls: list  # (tool, args) in the order the tools ran

    @property
    def lines(self):
        return self.stdout.split(b"\n")


class Workspace(vh.Workspace):
    """A fixture drive C and a project folder, both in a temporary folder."""

    def __init__(self, files=None):
        super().__init__(prefix="vornakit-test-", drive="c")
        self.drive_c = self.drive
        os.makedirs(self.project)
        vh.install_project_tools(self.fixture, self.project)
        for name, data in (files or {}).items():
            self.write(name, data)

    def path(self, name):
        return os.path.join(self.project, name)

    def write(self, name, data):
        vh.write(self.path(name), data)

    def read(self, name):
        return vh.read(self.path(name))

    def listing(self):
        """Every file and folder of the project, as relative paths."""
        found = set()
        for folder, dirs, files in os.walk(self.project):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(folder, name), self.project))
        return found

    def run(self, program, fail=(), nooutput=(), env=None):
        if os.path.exists(self.log):
            os.remove(self.log)
        environment = self.env(FIXTURE_FAIL=",".join(fail), FIXTURE_NOOUTPUT=",".join(nooutput))
        environment.update(env or {})
        result = vh.run([os.path.join(BIN, program)], self.project, environment, timeout=120)
        calls = [(c[0], c[1:]) for c in self.calls()]
        return Run(result.returncode, result.stdout, result.stderr, calls)

    def remove(self):
        self.close()


class ProgramTest(unittest.TestCase):
    """Gives each test a workspace and a few checks shared by both programs."""

    files = {}

    def setUp(self):
        self.ws = Workspace(self.files)
        self.addCleanup(self.ws.remove)

    def assertTranscript(self, run, expected):
        """stdout is exactly these lines; no escape byte in a redirected log."""
        self.assertNotIn(b"\x1b", run.stdout)
        self.assertEqual(run.lines, expected + [b""], run.stdout.decode(errors="replace"))

    def assertStageFailed(self, run, heading, tool_line, message):
        """The end of a run that stopped at a stage: tool output, report, pause."""
        self.assertEqual(run.status, 1)
        self.assertEqual(run.lines[-5:], [heading, tool_line, message, PROMPT, b""],
                         run.stdout.decode(errors="replace"))
        self.assertNotIn(b"\x1b", run.stdout)
