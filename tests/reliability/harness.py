"""A fixture toolchain and project folders for running the built programs.

Every program runs from an argument list (never through a shell), in its own
session (no controlling terminal unless a test gives it one), with core
dumps off, and with a time limit so that a hang fails the test instead of
stalling it.
"""
import fnmatch
import hashlib
import os
import resource
import shutil
import stat
import subprocess
import tempfile
import unittest

BIN = os.environ.get("VORNAKIT_BIN", "")
FIXTURE = os.environ.get("RELIABILITY_FIXTURE", "")
INTERPRET = os.environ.get("RELIABILITY_INTERPRET", "")
TIMEOUT = 60

ARCHIVE = "vornakit"
MULTISOURCE = "vornakit-multisource"
MULTISOURCES = ["main.c", "l1.c", "backgrounds.c", "music.c", "rotostuff.c", "sounds.c", "allobjs.c"]

# What the pipelines may make or delete in a project folder; everything else
# must come out of a run byte for byte as it went in.
PIPELINE_PATTERNS = ["*.gba", "*.o", "*.elf", "*.sav", "tvqgba.gbfs"]
FINAL_PROMPT = b"Press any key to continue . . . "
ROMSIZE = 4096


def program(name):
    return os.path.join(BIN, name)


def quiet_child():
    """Runs in the child before exec: no core files from a crash."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def pipeline_owned(relpath):
    name = os.path.basename(relpath).lower()
    return os.sep not in relpath and any(fnmatch.fnmatchcase(name, p) for p in PIPELINE_PATTERNS)


def snapshot(root):
    """{relative path: what it is and holds}, without following links."""
    result = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                result[rel] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                result[rel] = ("dir", stat.S_IMODE(info.st_mode))
            elif stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    result[rel] = ("file", hashlib.sha256(f.read()).hexdigest(),
                                   stat.S_IMODE(info.st_mode))
            else:
                result[rel] = ("other", stat.S_IFMT(info.st_mode))
    return result


def make_tool(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copyfile(FIXTURE, path)
    os.chmod(path, 0o755)


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def parse_log(path):
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return [line.decode("utf-8", "surrogateescape").split("\x1f")
                for line in f.read().splitlines()]


class Workspace:
    """A temporary folder with drive C (the fixture toolchain) and projects."""

    def __init__(self, name="vk rel"):
        self.root = tempfile.mkdtemp(prefix="vornakit-reliability-")
        self.drive = os.path.join(self.root, "drive c")
        self.log = os.path.join(self.root, "calls.log")
        for tool in ("devkitadv/bin/gcc", "devkitadv/bin/objcopy", "devkitadv/tools/gbafix"):
            make_tool(os.path.join(self.drive, tool))
        self.project = os.path.join(self.root, name)

    def close(self):
        # Tests make folders read-only; give them back before removing.
        if not os.path.isdir(self.root):
            return
        for folder, dirs, _ in os.walk(self.root):
            for d in dirs:
                path = os.path.join(folder, d)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        os.chmod(self.root, 0o755)
        shutil.rmtree(self.root, ignore_errors=True)

    def archive_project(self, folder=None):
        folder = folder or self.project
        write(os.path.join(folder, "main.c"), "int main(void) { return 0; }\n")
        write(os.path.join(folder, "ee.dat"), b"EEPROM_V124\0" + bytes(range(20)))
        write(os.path.join(folder, "lz", "a.lz"), b"first data file\n")
        write(os.path.join(folder, "lz", "B.lz"), b"second data file\n")
        make_tool(os.path.join(folder, "lz", "tools", "gbfs"))
        make_tool(os.path.join(folder, "lz", "tools", "padbin"))
        return folder

    def multisource_project(self, folder=None):
        folder = folder or self.project
        for source in MULTISOURCES:
            write(os.path.join(folder, source), "/* %s */\n" % source)
        write(os.path.join(folder, "ee.dat"), b"EEPROM_V124\0" + bytes(range(20)))
        return folder

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("FIXTURE_", "VORNAKIT_DRIVE_", "NO_COLOR"))}
        env["VORNAKIT_DRIVE_C"] = self.drive
        env["FIXTURE_LOG"] = self.log
        # The pseudo-terminal cases need colours: a CI's TERM=dumb would hide them.
        if env.get("TERM", "dumb") == "dumb":
            env["TERM"] = "xterm"
        for key, value in extra.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def run(self, name, cwd=None, stdin=subprocess.DEVNULL, env=None, preexec=None, **kw):
        """Runs a program to its end; stdout and stderr captured unless given."""
        def child():
            quiet_child()
            if preexec:
                preexec()
        kw.setdefault("stdout", subprocess.PIPE)
        kw.setdefault("stderr", subprocess.PIPE)
        return subprocess.run([program(name)], cwd=cwd or self.project, stdin=stdin,
                              env=env or self.env(), preexec_fn=child,
                              start_new_session=True, timeout=TIMEOUT, **kw)

    def interpret(self, *lines, cwd=None, env=None, preexec=None, stdin_fd=None, timeout=TIMEOUT):
        """Runs command lines through the interpreter stand-in alone."""
        def child():
            quiet_child()
            if preexec:
                preexec()
        return subprocess.run([INTERPRET, *lines], cwd=cwd or self.project,
                              stdin=subprocess.DEVNULL if stdin_fd is None else stdin_fd,
                              capture_output=True,
                              env=env or self.env(), preexec_fn=child,
                              start_new_session=True, timeout=timeout)

    def calls(self):
        return parse_log(self.log)

    def called(self, tool):
        return [c for c in self.calls() if c[0] == tool]


def expected_archive_image(project, romsize=ROMSIZE):
    """What the fixture tools and copy /b make of an archive project."""
    rom = bytes((i * 7 + 1) & 0xFF for i in range(4096)) * (romsize // 4096 + 1)
    rom = rom[:romsize]
    rom += bytes(-len(rom) % 256)
    lz = os.path.join(project, "lz")
    # ASCII names only: the order of other bytes is the interpreter's business.
    names = sorted((n for n in os.listdir(lz) if n.lower().endswith(".lz")),
                   key=lambda n: (n.lower(), n))
    gbfs = b"GBFS" + b"".join(read(os.path.join(lz, n)) for n in names)
    return rom + gbfs + read(os.path.join(project, "ee.dat"))


def expected_multisource_image(project, romsize=ROMSIZE):
    rom = (bytes((i * 7 + 1) & 0xFF for i in range(4096)) * (romsize // 4096 + 1))[:romsize]
    return rom + read(os.path.join(project, "ee.dat"))


class TestCase(unittest.TestCase):
    """Gives each test a fresh workspace and the checks every case shares."""

    def setUp(self):
        for what, path in (("VORNAKIT_BIN", program(ARCHIVE)), ("RELIABILITY_FIXTURE", FIXTURE)):
            if not path or not os.path.exists(path):
                self.fail("%s does not lead to a built program (%r)" % (what, path))
        self.fresh()

    def fresh(self):
        """A new workspace, for each round of a table of cases."""
        self.ws = Workspace()
        self.addCleanup(self.ws.close)
        return self.ws

    def assertNoCrash(self, result):
        """Ended by exit, not by a signal; no core file left."""
        self.assertGreaterEqual(result.returncode, 0,
                                "ended by signal %d" % -result.returncode)
        for folder, _, files in os.walk(self.ws.root):
            self.assertFalse([f for f in files if f == "core" or f.startswith("core.")],
                             "core file in %s" % folder)

    def assertOnlyPipelineFilesChanged(self, before, after):
        for rel, what in before.items():
            if not pipeline_owned(rel):
                self.assertEqual(after.get(rel), what, "changed or removed: %s" % rel)
        for rel in after:
            if rel not in before:
                self.assertTrue(pipeline_owned(rel), "made outside the pipeline's names: %s" % rel)

    def assertNoTemporaries(self, folder):
        """copy /b writes .<target>.XXXXXX beside the target; none may stay."""
        left = [n for n in os.listdir(folder) if n.startswith(".") and ".gba." in n]
        self.assertEqual(left, [], "temporary files left in %s" % folder)
