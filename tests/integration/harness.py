"""Runs the built programs in a fresh project folder over a fixture toolchain."""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("VORNAKIT_BIN_DIR", os.path.join(HERE, "..", "..", "build", "bin"))

BANNER = [
    b"Vornakit, the Game Boy Advance build helper, by the Vornakit developers",
    b"For this tool to work properly, your GBA Projects must all be organized in folders.",
    b"The source file MUST be named 'main.c.'",
    b"", b"", b"", b"",
]
COMPILING = b"Compiling source and data..."
COMPILED = b"No errors were found. In the process, object files were created."
LINKING = b"Making an .elf file from the .o file..."
LINKED = b"ELF Built! \x02"
CONVERTING = b"Making GBA ROM file from the .elf file..."
CONVERTED = b"ROM Built! \x02"
PROMPT = b"Press any key to continue . . . "
COPIED = b"        1 file(s) copied."
COMPILE_FAILED = (b"Compilation failed. Either there is an error in the coding of one of the "
                  b"stuff, or a file doesn't exist.")
NO_OBJECT = b"The main.o file doesn't exist. Failed to make the main.elf file."
BAD_OBJECT = b"There are problems with main.o. Please fix your source code."
NO_ELF = b"The main.elf file doesn't exist. Failed to make the main.elf file."
BAD_ELF = b"There are problems with main.elf. Please fix your source code."

TOOLS = {"devkitadv/bin/gcc", "devkitadv/bin/objcopy", "devkitadv/tools/gbafix"}
PROJECT_TOOLS = {"lz/tools/gbfs", "lz/tools/padbin"}


def install_fixture(path):
    """The fixture tool under the name of one real tool, run by this Python."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(os.path.join(HERE, "fixture_tool.py")) as f:
        body = f.read()
    with open(path, "w") as f:
        f.write(f"#!{sys.executable}\n" + body)
    os.chmod(path, 0o755)


@dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    calls: list  # (tool, args) in the order the tools ran

    @property
    def lines(self):
        return self.stdout.split(b"\n")


class Workspace:
    """A fixture drive C and a project folder, both in a temporary folder."""

    def __init__(self, files=None):
        self.root = tempfile.mkdtemp(prefix="vornakit-test-")
        self.drive_c = os.path.join(self.root, "c")
        self.project = os.path.join(self.root, "project")
        os.makedirs(self.project)
        for tool in TOOLS:
            install_fixture(os.path.join(self.drive_c, tool))
        for tool in PROJECT_TOOLS:
            install_fixture(os.path.join(self.project, tool))
        for name, data in (files or {}).items():
            self.write(name, data)
        self.log = os.path.join(self.root, "calls.jsonl")

    def path(self, name):
        return os.path.join(self.project, name)

    def write(self, name, data):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def listing(self):
        """Every file and folder of the project, as relative paths."""
        found = set()
        for folder, dirs, files in os.walk(self.project):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(folder, name), self.project))
        return found

    def run(self, program, fail=(), nooutput=(), env=None):
        environment = dict(os.environ)
        for name in ("NO_COLOR", "VORNAKIT_DRIVE_C"):
            environment.pop(name, None)
        environment.update(VORNAKIT_DRIVE_C=self.drive_c, FIXTURE_LOG=self.log,
                           FIXTURE_FAIL=",".join(fail), FIXTURE_NOOUTPUT=",".join(nooutput))
        environment.update(env or {})
        if os.path.exists(self.log):
            os.remove(self.log)
        result = subprocess.run([os.path.join(BIN, program)], cwd=self.project, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = [(c["tool"], c["args"]) for c in map(json.loads, f)]
        return Run(result.returncode, result.stdout, result.stderr, calls)

    def remove(self):
        def writable(function, path, _):
            os.chmod(os.path.dirname(path), stat.S_IRWXU)
            function(path)
        shutil.rmtree(self.root, onerror=writable)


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
