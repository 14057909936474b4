"""One Wine prefix for the whole suite, and running programs inside it.

Facts about Wine 8.0 (Debian, 64-bit only) that the suite lives with:
- `pause` waits for a key; on an open pipe that never comes, so standard
  input is always /dev/null and every run is wrapped in `timeout`.
- A Windows exit status reaches us modulo 256 (cmd's 9009 arrives as 49).
- No display: DISPLAY is empty and Mono/Gecko are switched off, so neither
  wineboot nor a program ever asks for a window.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))

import vornakit_harness as vh  # noqa: E402

# Generous: a run takes a few seconds; only a hang (a pause that waits for
# a key) should ever reach it.
RUN_TIMEOUT = 60
BOOT_TIMEOUT = 300
# A cold wineserver starts Wine's own services first, some seconds per run;
# one kept alive between the suite's runs makes a run take well under one.
# It goes away by itself this long after the last run, should the clean-up
# test never run.
SERVER_LINGER = 30


class Wine:
    def __init__(self, loader, server, prefix):
        self.loader = loader
        self.server = server
        self.prefix = os.path.abspath(prefix)
        self.drive_c = os.path.join(self.prefix, "drive_c")

    def environment(self, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("FIXTURE_")}
        for name in ("WAYLAND_DISPLAY", "WINEARCH", "WINESERVER"):
            env.pop(name, None)
        env.update({
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": "",
            "WINELOADER": self.loader,
        })
        env.update(extra or {})
        return env

    def run(self, args, cwd, extra_env=None, timeout=RUN_TIMEOUT):
        """Runs a Windows program; returns (status mod 256, stdout, stderr) as bytes."""
        self.keep_server()
        command = ["timeout", "-k", "10", str(timeout), self.loader] + list(args)
        # Files, not pipes: a wineserver that a run starts inherits its
        # streams, and a pipe would then stay open until that server ends.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = vh.run(command, cwd, self.environment(extra_env), stdout=out, stderr=err,
                          timeout=timeout + 30)
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
        if done.returncode == 124:
            raise AssertionError("timed out under Wine (a pause waiting for a key?): %r\n%s"
                                 % (args, stderr.decode("latin-1")))
        return done.returncode % 256, stdout, stderr

    def keep_server(self):
        """Starts a lingering wineserver unless one runs (it then exits at once)."""
        subprocess.run([self.server, "-p%d" % SERVER_LINGER], env=self.environment(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def cmd(self, line, cwd):
        """Runs one line through Wine's own cmd.exe, as system() would."""
        return self.run(["cmd", "/c", line], cwd)

    def create(self):
        self.remove()
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        env = self.environment()
        subprocess.run(["timeout", str(BOOT_TIMEOUT), self.loader, "wineboot", "-i"],
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["timeout", str(BOOT_TIMEOUT), self.server, "-w"], env=env, check=True)
        if not os.path.isdir(self.drive_c):
            raise AssertionError("wineboot made no drive_c in " + self.prefix)
        # It forks away; with its streams on /dev/null it holds no pipe of ctest's.
        self.keep_server()

    def remove(self):
        if os.path.isdir(self.prefix):
            subprocess.run(["timeout", "60", self.server, "-k"], env=self.environment(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(self.prefix, ignore_errors=True)


def windows_path(wine, path):
    """The C: path of a file inside the prefix's drive_c."""
    relative = os.path.relpath(os.path.abspath(path), wine.drive_c)
    if relative.startswith(".."):
        raise ValueError(path + " is not on drive C")
    return "C:\\" + relative.replace("/", "\\")
