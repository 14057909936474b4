"""Runs ctest cases, each exactly as ctest runs it, under a pseudo-terminal
that is their controlling terminal, and fails if anything reached that
terminal: a test run must never set the title or colour of the terminal of
whoever runs the tests.

usage: check_terminal.py ctest build-folder test-name...
"""
import fcntl
import json
import os
import select
import subprocess
import sys
import termios

SKIPPED = 77


def listed(ctest, build, name):
    out = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1", "-R", f"^{name}$"],
                         stdout=subprocess.PIPE, check=True).stdout
    tests = json.loads(out)["tests"]
    if len(tests) != 1 or "command" not in tests[0]:
        sys.exit(f"check_terminal: {name} is not a built test of {build}")
    return tests[0]


def drained(master):
    data = b""
    while True:
        try:
            more = os.read(master, 65536)
        except BlockingIOError:
            return data
        if not more:
            return data
        data += more


def run_on_terminal(test):
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = dict(os.environ)
    for entry in properties.get("ENVIRONMENT", []):
        key, _, value = entry.partition("=")
        env[key] = value
    master, slave = os.openpty()
    os.set_blocking(master, False)

    def own_terminal():
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    # Output goes to a pipe, as under ctest, and the child keeps no
    # descriptor of the terminal: only what a program sends to /dev/tty can
    # reach it. Ours stays open, so the terminal lives until we read it all.
    # As in a terminal, the session's leader is a shell of sorts that starts
    # the test; the test itself leads nothing.
    leader = [sys.executable, "-c", "import subprocess, sys; sys.exit(subprocess.call(sys.argv[1:]))"]
    child = subprocess.Popen(leader + test["command"], cwd=properties.get("WORKING_DIRECTORY"), env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, preexec_fn=own_terminal)
    reached = b""
    log = b""
    output = child.stdout.fileno()
    while True:
        ready, _, _ = select.select([output, master], [], [])
        if master in ready:
            reached += drained(master)
        if output in ready:
            data = os.read(output, 65536)
            if not data:
                break
            log += data
    code = child.wait()
    reached += drained(master)
    os.close(master)
    os.close(slave)
    return code, reached, log


def main():
    ctest, build, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = False
    for name in names:
        code, reached, log = run_on_terminal(listed(ctest, build, name))
        if reached:
            print(f"{name} wrote to the controlling terminal: {reached[:200]!r}")
            failed = True
        elif code not in (0, SKIPPED):
            sys.stdout.write(log.decode(errors="replace")[-4000:])
            print(f"{name} failed (exit {code}) under a pseudo-terminal")
            failed = True
        else:
            print(f"{name}: nothing reached the terminal" + (" (skipped)" if code else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
