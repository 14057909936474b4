#!/usr/bin/env python3
"""Runs the Windows build of the programs under Wine, one case at a time.

    run_suite.py setup           creates the prefix and installs the devkit fixture
    run_suite.py case ID         runs one case of cases.py and checks what it left
    run_suite.py facts           checks the Wine cmd.exe facts the suite relies on
    run_suite.py cleanup         ends the prefix's wineserver and removes the prefix

Every sub-command takes --loader, --server and --prefix; setup and case also
--fixture (our stand-in tool), case --exe-dir (the Windows build's bin) and
--posix-bin (the POSIX build's bin, for what our real tools should make).
"""

import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

import cases  # noqa: E402
import cmd_facts  # noqa: E402
import vornakit_harness as vh  # noqa: E402
from winerun import Wine, windows_path  # noqa: E402


def setup(wine, options):
    wine.create()
    # Where cmd.exe finds the old toolchain: C:\devkitadv\bin\gcc runs gcc.exe.
    vh.install_drive_c(options.fixture, wine.drive_c, ".exe")
    return 0


def write_project(folder, files, tool_for):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if data is None:
            shutil.copyfile(tool_for(name), path)
        else:
            with open(path, "wb") as out:
                out.write(data)


def read_tree(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder).replace(os.sep, "/")] = f.read()
    return found


def transcript(data):
    return data.decode("latin-1").replace("\r\n", "\n").split("\n")


def compare_lines(what, expected, actual, problems):
    if expected != actual:
        diff = difflib.unified_diff([repr(x) for x in expected], [repr(x) for x in actual],
                                    "expected", "actual", lineterm="", n=2)
        problems.append("%s differ:\n  %s" % (what, "\n  ".join(diff)))


def describe_bytes(name, expected, actual):
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    start = max(0, at - 8)
    return ("bytes of %s differ from offset 0x%X (expected %d bytes, got %d):\n"
            "  expected ...%r\n  actual   ...%r"
            % (name, at, len(expected), len(actual), expected[start:at + 24], actual[start:at + 24]))


def real_tools_made(case, posix_bin):
    """What gbfs and padbin make of the case's files, by their POSIX builds."""
    posix_bin = os.path.abspath(posix_bin)
    scratch = tempfile.mkdtemp(prefix="posix-tools-")
    try:
        write_project(scratch, {n: d for n, d in case.files.items() if n.endswith(".lz")}, None)
        subprocess.run([os.path.join(posix_bin, "gbfs"), "tvqgba.gbfs", "lz/*.lz"],
                       cwd=scratch, check=True)
        image = cases.rom(cases.elf({"main.o": cases.obj("main.c", case.files["main.c"])}))
        write_project(scratch, {"main.gba": image}, None)
        subprocess.run([os.path.join(posix_bin, "padbin"), "256", "main.gba"],
                       cwd=scratch, check=True)
        made = {name: read_tree(scratch)[name] for name in ("tvqgba.gbfs", "main.gba")}
    finally:
        shutil.rmtree(scratch)
    main2 = made["main.gba"] + made["tvqgba.gbfs"]
    return {"tvqgba.gbfs": made["tvqgba.gbfs"], "main2.gba": main2,
            "tvq.gba": cases.stamped(main2 + case.files["ee.dat"])}


def check(case, made, project, calls_log, status, stdout, stderr, problems):
    if status != case.status:
        problems.append("exit status: expected %d, got %d" % (case.status, status))

    # Each call's record is the tool's name and its command line as cmd.exe gave it.
    calls = [record[-1] for record in vh.parse_log(calls_log)]
    compare_lines("tool command lines", case.calls, calls, problems)

    compare_lines("stdout transcripts", case.stdout, transcript(stdout), problems)

    left = read_tree(project)
    stale = set(cases.STALE[case.program])
    expected = {name: data for name, data in case.files.items() if name not in stale}
    expected.update(made)
    compare_lines("files left in the folder", sorted(expected), sorted(left), problems)
    for name, data in sorted(expected.items()):
        if data is not None and name in left and left[name] != data:
            problems.append(describe_bytes(name, data, left[name]))

    # Every tool and built-in must have been found: a wrong path would
    # otherwise pass for an ordinary failure.
    if b"Can't recognize" in stderr:
        problems.append("cmd.exe could not find a command")


def attempt(wine, options, case, exe):
    """Runs the case once in a fresh folder; returns its problems."""
    scratch = tempfile.mkdtemp(prefix="case-", dir=wine.drive_c)
    project = os.path.join(scratch, "project")
    calls_log = os.path.join(scratch, "calls.log")
    os.makedirs(project)
    def tool_for(name):
        if case.real_tools and os.path.basename(name) in ("gbfs.exe", "padbin.exe"):
            return os.path.join(os.path.abspath(options.exe_dir), os.path.basename(name))
        return os.path.abspath(options.fixture)

    made = real_tools_made(case, options.posix_bin) if case.real_tools else case.made
    write_project(project, case.files, tool_for)

    status, stdout, stderr = wine.run(
        [exe], project, {"FIXTURE_LOG": windows_path(wine, calls_log)})
    problems = []
    check(case, made, project, calls_log, status, stdout, stderr, problems)
    if problems:
        problems.append("--- stdout ---\n%s\n--- stderr ---\n%s" % (
            stdout.decode("latin-1"), stderr.decode("latin-1")))
        # Kept beside the prefix: the clean-up test removes the prefix.
        kept = os.path.join(os.path.dirname(wine.prefix), "failed", case.id)
        shutil.rmtree(kept, ignore_errors=True)
        shutil.move(scratch, kept)
        problems.append("left for inspection: " + kept)
    else:
        shutil.rmtree(scratch)
    return problems


def run_case(wine, options):
    case = cases.by_id()[options.id]
    exe = os.path.abspath(os.path.join(options.exe_dir, case.program + ".exe"))
    if not os.path.isfile(exe):
        print("missing Windows build: " + exe)
        return 1
    # Once, on a heavily loaded machine, Wine's del left a file it should
    # have deleted and said nothing; it never came back in 85 runs. A fault
    # of ours fails every time, so a case gets a second try, and a first
    # failure is still printed in full.
    for tries in (1, 2):
        problems = attempt(wine, options, case, exe)
        note = " (%s)" % case.note if case.note else ""
        print("case %s, try %d: %s%s" % (case.id, tries, "FAILED" if problems else "ok", note))
        if not problems:
            return 0
        print("\n".join(problems))
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--fixture")
    parser.add_argument("--exe-dir")
    parser.add_argument("--posix-bin")
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("setup")
    sub.add_parser("cleanup")
    sub.add_parser("facts")
    sub.add_parser("list")
    one = sub.add_parser("case")
    one.add_argument("id")
    options = parser.parse_args()

    wine = Wine(options.loader, options.server, options.prefix)
    if options.command == "setup":
        return setup(wine, options)
    if options.command == "cleanup":
        wine.remove()
        return 0
    if options.command == "facts":
        return cmd_facts.run(wine)
    if options.command == "list":
        print("\n".join(sorted(cases.by_id())))
        return 0
    return run_case(wine, options)


if __name__ == "__main__":
    sys.exit(main())
