"""What the suites that drive the built programs share: running a program,
the fixture toolchain (tests/fixture) installed as drive C and in a project,
the files the fixture makes, and the programs' own texts.

Every program runs from an argument list (never through a shell), in its own
session (no controlling terminal unless a test gives it one), with core dumps
off, and with a time limit, so that a hang fails the test instead of stalling
it.
"""
import os
import pty
import resource
import select
import shutil
import subprocess
import tempfile
import termios

TIMEOUT = 60
HERE = os.path.dirname(os.path.abspath(__file__))
# The fixture tool the build made (tests/fixture); ctest names it.
FIXTURE = os.environ.get("VORNAKIT_FIXTURE",
                         os.path.join(HERE, "..", "..", "build", "tests", "fixture", "fixturetool"))

ARCHIVE = "vornakit"
MULTISOURCE = "vornakit-multisource"
MULTISOURCES = ["main.c", "l1.c", "backgrounds.c", "music.c", "rotostuff.c", "sounds.c", "allobjs.c"]

# What both programs print, as their batch files did.
BANNER = [
    "Vornakit, the Game Boy Advance build helper, by the Vornakit developers",
    "For this tool to work properly, your GBA Projects must all be organized in folders.",
    "The source file MUST be named 'main.c.'",
    "", "", "", "",
]
COMPILING = "Compiling source and data..."
COMPILED = "No errors were found. In the process, object files were created."
LINKING = "Making an .elf file from the .o file..."
LINKED = "ELF Built! \x02"
CONVERTING = "Making GBA ROM file from the .elf file..."
CONVERTED = "ROM Built! \x02"
COMPILE_FAILED = ("Compilation failed. Either there is an error in the coding of one of the stuff,"
                  " or a file doesn't exist.")
NO_OBJECT = "The main.o file doesn't exist. Failed to make the main.elf file."
BAD_OBJECT = "There are problems with main.o. Please fix your source code."
NO_ELF = "The main.elf file doesn't exist. Failed to make the main.elf file."
BAD_ELF = "There are problems with main.elf. Please fix your source code."
PROMPT = "Press any key to continue . . . "  # vornakit-cmd's pause; Wine's differs
COPIED = "        1 file(s) copied."

# Where the programs look for the outside tools.
DRIVE_C_TOOLS = ["devkitadv/bin/gcc", "devkitadv/bin/objcopy", "devkitadv/tools/gbafix"]
PROJECT_TOOLS = ["lz/tools/gbfs", "lz/tools/padbin"]



def modbus_crc(data):
    """CRC-16/MODBUS from its definition: the boot logo's is 0xCF56."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc

def quiet_child():
    """Runs in the child before exec: no core files from a crash."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run(args, cwd, env=None, stdin=subprocess.DEVNULL, timeout=TIMEOUT, preexec=None, **kw):
    """Runs args to its end; stdout and stderr are captured unless given."""
    def child():
        quiet_child()
        if preexec:
            preexec()
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(list(args), cwd=cwd, stdin=stdin, env=env, preexec_fn=child,
                          start_new_session=True, timeout=timeout, **kw)


def run_on_terminal(args, cwd, env, on_pause=None, quiet_for=60):
    """Runs args on a new pseudo-terminal, answering each pause with one key
    (on_pause first sees the output so far). Returns (status, output with CR
    removed, the terminal's modes after the run); no output for quiet_for
    seconds ends the program and fails."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execve(args[0], list(args), env)
        finally:
            os._exit(127)
    output, answered = b"", 0
    while True:
        ready, _, _ = select.select([master], [], [], quiet_for)
        if not ready:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            os.close(master)
            raise AssertionError("no output for %d s: %s" % (quiet_for, output.decode(errors="replace")))
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the child closed the terminal
            break
        if not chunk:
            break
        output += chunk
        if output.count(b"Press any key") > answered:
            if on_pause:
                on_pause(output)
            os.write(master, b"k")  # one key, no Enter
            answered += 1
    modes = termios.tcgetattr(master)
    os.close(master)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), output.replace(b"\r", b""), modes


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def install_tool(fixture, path):
    """The fixture tool under the name of one real tool."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copyfile(fixture, path)
    os.chmod(path, 0o755)


def install_drive_c(fixture, drive, suffix=""):
    for tool in DRIVE_C_TOOLS:
        install_tool(fixture, os.path.join(drive, tool + suffix))


def install_project_tools(fixture, project, suffix=""):
    for tool in PROJECT_TOOLS:
        install_tool(fixture, os.path.join(project, tool + suffix))


def parse_log(path):
    """The fixture's calls: [tool, argument, ...] each (on Windows [tool, line])."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return [line.decode("utf-8", "surrogateescape").split("\x1f")
                for line in f.read().splitlines()]


def remove_tree(root):
    """Removes a test's folder, giving back the rights a test took away."""
    if not os.path.isdir(root):
        return
    for folder, dirs, _ in os.walk(root):
        for d in dirs:
            path = os.path.join(folder, d)
            if not os.path.islink(path):
                os.chmod(path, 0o755)
    os.chmod(root, 0o755)
    shutil.rmtree(root, ignore_errors=True)


def fixture_env(drive, log, **extra):
    """This environment without our and the fixture's variables, then drive C,
    the log and extra (a value of None removes the name)."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("FIXTURE_", "VORNAKIT_DRIVE_", "NO_COLOR"))}
    env["VORNAKIT_DRIVE_C"] = drive
    env["FIXTURE_LOG"] = log
    # The pseudo-terminal cases need colours: a CI's TERM=dumb would hide them.
    if env.get("TERM", "dumb") == "dumb":
        env["TERM"] = "xterm"
    for key, value in extra.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


class Workspace:
    """A temporary folder with drive C (the fixture toolchain) and a project."""

    def __init__(self, fixture=FIXTURE, prefix="vornakit-test-", drive="drive c", project="project"):
        if not fixture or not os.path.isfile(fixture):
            raise AssertionError("no fixture tool built (%r)" % fixture)
        self.fixture = fixture
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.drive = os.path.join(self.root, drive)
        self.log = os.path.join(self.root, "calls.log")
        self.project = os.path.join(self.root, project)
        install_drive_c(fixture, self.drive)

    def close(self):
        remove_tree(self.root)

    def env(self, **extra):
        return fixture_env(self.drive, self.log, **extra)

    def calls(self):
        return parse_log(self.log)

    def called(self, tool):
        return [c for c in self.calls() if c[0] == tool]


# -- The files the fixture tool makes (tests/fixture/fixturetool.c) --------

HEADER = 0xC0


def obj(source, text):
    """gcc -c source."""
    return b"OBJ " + source.encode() + b"\n" + text


def elf(objects):
    """gcc -o: the objects' bytes, in the order the tool takes them."""
    return b"ELF\n" + b"".join(objects)


def rom(elf_bytes, romsize=0):
    """objcopy -O binary: the header's room, the ELF, filled out to romsize."""
    image = bytes(HEADER) + elf_bytes
    return image + bytes((offset * 7 + 1) & 0xFF for offset in range(len(image), romsize))


def padded(image, unit=256):
    """padbin unit image."""
    return image + b"\xff" * (-len(image) % unit)


def gbfs(files):
    """gbfs: files is [(name as the tool got it, bytes)], in the order it takes them."""
    return b"GBFS\n" + b"".join(name.encode() + b"\n" + data for name, data in files)


def stamped(image, title="TVQ_Advance", code="TVQA", version=1):
    """gbafix image -ttitle -ccode -vversion."""
    image = bytearray(image)
    image[0xA0:0xAC] = title.encode()[:12].ljust(12, b"\0")
    image[0xAC:0xB0] = code.encode()[:4].ljust(4, b"\0")
    image[0xBC] = version % 256
    return bytes(image)
