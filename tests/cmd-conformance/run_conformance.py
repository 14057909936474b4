#!/usr/bin/env python3
"""Wine's conformance suite for cmd's built-ins, run section by section with vornakit-cmd.

Usage:
  run_conformance.py --cmd build/bin/vornakit-cmd            every section, per-section scores, total
  run_conformance.py --cmd ... --diff NAME                   one section: expected vs produced, and stderr
  run_conformance.py --cmd ... --list                        the sections, numbered
  run_conformance.py --cmd ... --only NAME [--only NAME]     run only these sections (scores, no verdict)
  run_conformance.py --cmd ... --keep DIR --diff NAME        leave the section's batch file and folder in DIR
  run_conformance.py --cmd /usr/bin/wine                     the same with Wine's cmd, for comparison
  ctest --test-dir build -R '^cmd\.conformance$' --output-on-failure      as the test suite runs it

NAME is a section's number (from --list) or a part of its title, any case
("for", "'set'", "if/else", 23). In --diff, "  " is a matched line, "- " an
expected line not produced, "+ " a produced line not expected.

Each section runs in an empty folder on drive D (VORNAKIT_DRIVE_D), with a
drive C of its own holding WINDOWS\system32\cmd.exe (this interpreter), so
@pwd@ is what `vornakit-cmd /c cd` shows there. Besides the closing subroutines
(:setError on), a section that calls a subroutine the file keeps in another
section gets that subroutine appended too (if/else, NUL): run whole, the file
gives it to them, and without it no cmd passes those sections. --plain leaves
that out, the cut the published figures (610/1728 ours, 1607 Wine 8.0) used.

The suite (test_builtins.cmd and its .exp) is read from ../shared/cmd-conformance
beside the project root, or --shared; without it the run is skipped (exit 77).
The whole run fails when the total is below PASS_FRACTION of the expected lines,
when a section that refused nothing missed a line, or when a section ran out of time.
"""

import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
from bisect import bisect_left

PASS_FRACTION = 0.80
SECTION_SECONDS = 30
# A section writes some kilobytes; a loop that spins writing messages is cut
# off here, as a failure of its section, before it fills the disk.
OUTPUT_BYTES = 16 << 20
# Produced lines past this many are not aligned (the expected are a few hundred).
PRODUCED_LINES = 20000
SKIPPED = 77

# vornakit-cmd refuses a form it does not have on stderr, naming the file and
# line ("vornakit-cmd: x.cmd:12: 'for' is not supported here: ..."), or says
# "not supported" for a piece of a line.
REFUSAL = re.compile(r"^vornakit-cmd: .+?:\d+: |not supported")

CMD_HEADER = re.compile(r"^echo -{12} (Testing .*?) -+\s*$")
CMD_END = re.compile(r"^echo -{12} Done, jumping to EOF")
EXP_HEADER = re.compile(r"^(?:@todo_wine@)?-{12} (Testing .*?) -+$")
SUBROUTINES = re.compile(r"^:setError\s*$")

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Section:
    def __init__(self, number, title):
        self.number = number
        self.title = title
        self.batch = []     # lines of the .cmd, @space@/@tab@ replaced
        self.expected = []  # lines of the .exp, markers kept
        self.borrowed = []  # subroutines taken from other sections


def readlines(path):
    with open(path, encoding="latin-1", newline="") as f:
        return [line.rstrip("\r\n") for line in f.read().split("\n")]


CALLED = re.compile(r"\bcall\s+:(\w+)", re.I)
RETURN = re.compile(r"^\s*(?:goto\s+:?eof|exit\s+/b)\b", re.I)


def label(name):
    return re.compile(r"^\s*:" + re.escape(name) + r"\b", re.I)


def borrowed(own, script, plain):
    """The subroutines a section calls that the file keeps in another section
    (if/else's comparison helpers, NUL's file-size check): each from its label
    to its first return, as the whole file gives them to the section."""
    if plain:
        return []
    lines = []
    for name in dict.fromkeys(n.lower() for line in own for n in CALLED.findall(line)):
        if any(label(name).match(line) for line in own):
            continue
        start = next((i for i, line in enumerate(script) if label(name).match(line)), None)
        if start is None:
            continue
        end = next((i for i in range(start, len(script)) if RETURN.match(script[i])), len(script) - 1)
        lines += script[start:end + 1]
    return lines


def cut(shared, plain=False):
    script = readlines(os.path.join(shared, "test_builtins.cmd"))
    expected = readlines(os.path.join(shared, "test_builtins.cmd.exp"))
    if script and script[-1] == "":
        script.pop()
    if expected and expected[-1] == "":
        expected.pop()
    script = [line.replace("@space@", " ").replace("@tab@", "\t") for line in script]

    closing = next(i for i, line in enumerate(script) if SUBROUTINES.match(line))
    subroutines = script[closing:]

    sections, head = [], []
    for line in script[:closing]:
        match = CMD_HEADER.match(line)
        if match:
            sections.append(Section(len(sections) + 1, match.group(1)))
        elif CMD_END.match(line):
            break
        # The file's first lines (before any header) belong to the first
        # section, which runs with echo on as the whole file does.
        (sections[-1].batch if sections else head).append(line)
    if not sections:
        raise SystemExit("no section headers found in test_builtins.cmd")
    sections[0].batch = head + sections[0].batch
    for s in sections[1:]:
        s.batch = ["@echo off"] + s.batch
    for s in sections:
        s.borrowed = borrowed(s.batch + subroutines, script, plain)
        s.batch += subroutines + s.borrowed

    index = -1
    titles = [s.title for s in sections]
    for line in expected:
        match = EXP_HEADER.match(line)
        if match:
            index += 1
            if index >= len(sections) or match.group(1) != titles[index]:
                raise SystemExit("the .exp's section %d (%s) is not the .cmd's (%s)"
                                 % (index + 1, match.group(1),
                                    titles[index] if index < len(titles) else "none"))
        if index >= 0:
            sections[index].expected.append(line)
    if index + 1 != len(sections):
        raise SystemExit("the .exp has %d sections, the .cmd %d" % (index + 1, len(sections)))
    return sections


def places(pwd):
    """@pwd@, @drive@ and @path@ as the interpreter shows its current folder."""
    if len(pwd) >= 2 and pwd[1] == ":" and pwd[0].isalpha():
        drive, path = pwd[:2], pwd[2:]
        separator = "\\"
    else:
        drive, path = "", pwd
        separator = "\\" if "\\" in pwd else "/"
    if not path.endswith(separator):
        path += separator
    return {"pwd": pwd, "drive": drive, "path": path}


def matcher(line, where):
    """One expected line as its @or_broken@ alternatives: each a plain text or,
    with @spaces@, a pattern; a produced line matches one of them whole."""
    if line.startswith("@todo_wine@"):
        line = line[len("@todo_wine@"):]
    alternatives = []
    for alternative in line.split("@or_broken@"):
        pieces, pattern = [], False
        for piece in re.split(r"(@[a-z_]+@)", alternative):
            name = piece[1:-1] if len(piece) > 2 and piece[0] == piece[-1] == "@" else None
            if name == "spaces":
                pattern = True
                pieces.append((True, " +"))
                continue
            text = {"space": " ", "tab": "\t", "shortpath": where["path"]}.get(name)
            if text is None:
                text = where[name] if name in ("pwd", "drive", "path") else piece
            pieces.append((False, text))
        if pattern:
            alternatives.append(re.compile("".join(t if raw else re.escape(t) for raw, t in pieces)
                                           + r"\Z"))
        else:
            alternatives.append("".join(t for _, t in pieces))
    return alternatives


def align(expected, produced, where):
    """The longest in-order matching: a list of (expected index, produced index)."""
    at = {}
    for j, out in enumerate(produced):
        at.setdefault(out, []).append(j)
    # Hunt-Szymanski: for each expected line, the produced lines it matches,
    # latest first; the longest chain of increasing produced indices wins.
    ends, links = [], []
    for i, line in enumerate(expected):
        hits = set()
        for alternative in matcher(line, where):
            if isinstance(alternative, str):
                hits.update(at.get(alternative, ()))
            else:
                hits.update(j for j, out in enumerate(produced) if alternative.match(out))
        for j in sorted(hits, reverse=True):
            k = bisect_left(ends, j)
            node = (i, j, links[k - 1] if k > 0 else None)
            if k == len(ends):
                ends.append(j)
                links.append(node)
            else:
                ends[k] = j
                links[k] = node
    pairs = []
    node = links[-1] if links else None
    while node:
        pairs.append((node[0], node[1]))
        node = node[2]
    return pairs[::-1]


def limited():
    resource.setrlimit(resource.RLIMIT_FSIZE, (OUTPUT_BYTES, OUTPUT_BYTES))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def environment(root, interpreter):
    env = {k: v for k, v in os.environ.items() if not k.startswith("VORNAKIT_DRIVE_")}
    env["NO_COLOR"] = "1"
    # Drive C is the section's own, so a section that writes to C:\ stays in
    # its scratch folder; it holds cmd.exe where Windows keeps it, as the
    # suite starts cmd by name and by that path.
    drive_c = os.path.join(root, "c")
    system32 = os.path.join(drive_c, "WINDOWS", "system32")
    os.makedirs(system32)
    os.symlink(interpreter, os.path.join(system32, "cmd.exe"))
    env["VORNAKIT_DRIVE_C"] = drive_c
    env["VORNAKIT_DRIVE_D"] = os.path.join(root, "d")
    return env


# As the suite's own harness lays it out: the batch is test.cmd in the folder
# it runs in (%~dp0 is that folder, %~n0 "test"), beside a file holding a NUL
# byte that its for /f lines read.
BATCH = "test.cmd"
NUL_FILE = "nul_test_file"
NUL_TEXT = b"a b c\x00d e f\r\n"


def prepare(folder, section):
    """Writes the section's batch and the file made before the run."""
    with open(os.path.join(folder, BATCH), "w", encoding="latin-1", newline="") as f:
        f.write("".join(line + "\r\n" for line in section.batch))
    with open(os.path.join(folder, NUL_FILE), "wb") as f:
        f.write(NUL_TEXT)


def run(section, interpreter, seconds, keep=None):
    """Runs one section in an empty folder; returns its result as a dict."""
    root = keep or tempfile.mkdtemp(prefix="vornakit-conformance.")
    if keep:
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
    try:
        env = environment(root, interpreter)
        folder = os.path.join(root, "d", "work")
        os.makedirs(folder)
        prepare(folder, section)
        start, script = [interpreter], [BATCH]
        if os.path.basename(interpreter) in ("wine", "wine64"):
            # Wine's cmd as the reference, a black box.
            start, script = [interpreter, "cmd"], ["/c", BATCH]
            env["WINEDEBUG"] = "-all"
        try:
            shown = subprocess.run(start + ["/c", "cd"], cwd=folder, env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=seconds, start_new_session=True).stdout
        except subprocess.TimeoutExpired as hung:
            # The section's own run then shows the hang; its lines with the
            # folder in them just do not match.
            shown = hung.stdout or b""
        pwd = shown.decode("latin-1").strip("\r\n").split("\n")[0].rstrip("\r")
        where = places(pwd)
        # The batch file is given by its name in the scratch folder, which
        # holds nothing else but the NUL file and what the section makes.
        out_path, err_path = os.path.join(root, "stdout"), os.path.join(root, "stderr")
        timed_out = False
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            process = subprocess.Popen(start + script, cwd=folder, env=env,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                       start_new_session=True, preexec_fn=limited)
            try:
                process.wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                timed_out = True
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        flooded = any(os.path.getsize(p) >= OUTPUT_BYTES for p in (out_path, err_path))
        produced = readlines(out_path)
        if produced and produced[-1] == "":
            produced.pop()
        del produced[PRODUCED_LINES:]
        errors = readlines(err_path)
        if errors and errors[-1] == "":
            errors.pop()
        refusals = [line for line in errors if REFUSAL.search(line)]
        pairs = align(section.expected, produced, where)
        return {"section": section, "produced": produced, "errors": errors,
                "refusals": refusals, "pairs": pairs, "timed_out": timed_out, "flooded": flooded,
                "status": process.returncode, "where": where}
    finally:
        if not keep:
            shutil.rmtree(root, ignore_errors=True)


def pick(sections, name):
    if name.isdigit():
        number = int(name)
        if 1 <= number <= len(sections):
            return sections[number - 1]
        raise SystemExit("no section %s (1 to %d)" % (name, len(sections)))
    wanted = name.lower()
    exact = [s for s in sections if s.title.lower() in (wanted, "testing " + wanted)]
    found = exact or [s for s in sections if wanted in s.title.lower()]
    if len(found) != 1:
        raise SystemExit("'%s' names %d sections: %s" % (name, len(found),
                         "; ".join("%d %s" % (s.number, s.title) for s in found) or "none"))
    return found[0]


def showdiff(result):
    section, produced, pairs = result["section"], result["produced"], result["pairs"]
    print("== %d %s: %d/%d%s%s" % (section.number, section.title, len(pairs),
                                   len(section.expected),
                                   ", timed out" if result["timed_out"] else "",
                                   ", output cut off" if result["flooded"] else ""))
    print("   @pwd@=%(pwd)s @drive@=%(drive)s @path@=%(path)s" % result["where"])
    i = j = 0
    for ei, pj in pairs + [(len(section.expected), len(produced))]:
        while i < ei:
            print("- " + section.expected[i])
            i += 1
        while j < pj:
            print("+ " + produced[j])
            j += 1
        if ei < len(section.expected):
            print("  " + produced[pj])
            i, j = ei + 1, pj + 1
    print("== stderr (%d lines, %d refusals)" % (len(result["errors"]), len(result["refusals"])))
    for line in result["errors"]:
        print("! " + line)


def main():
    # Piped into head, end quietly as other tools do.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cmd", default=os.environ.get("VORNAKIT_CMD"),
                        help="the vornakit-cmd to run (or VORNAKIT_CMD)")
    parser.add_argument("--shared", default=os.path.join(os.path.dirname(ROOT), "shared"),
                        help="the shared folder holding cmd-conformance/")
    parser.add_argument("--diff", metavar="NAME", help="one section's expected and produced lines")
    parser.add_argument("--only", metavar="NAME", action="append", help="run only these sections")
    parser.add_argument("--list", action="store_true", help="list the sections")
    parser.add_argument("--keep", metavar="DIR", help="with --diff: run in DIR and leave it")
    parser.add_argument("--plain", action="store_true",
                        help="no subroutines borrowed from other sections (the cut the published "
                             "figures were measured with)")
    parser.add_argument("--seconds", type=float, default=SECTION_SECONDS,
                        help="time limit of one section (default %(default)s)")
    args = parser.parse_args()

    suite = os.path.join(args.shared, "cmd-conformance")
    if not os.path.isfile(os.path.join(suite, "test_builtins.cmd.exp")):
        print("cmd conformance: skipped, %s is absent (the suite is read from ../shared "
              "beside the project)" % suite)
        return SKIPPED
    sections = cut(suite, args.plain)
    if args.list:
        for s in sections:
            print("%2d %s (%d expected lines%s)" % (
                s.number, s.title, len(s.expected),
                ", borrows %d lines of subroutines" % len(s.borrowed) if s.borrowed else ""))
        return 0
    if not args.cmd:
        parser.error("--cmd (or VORNAKIT_CMD) is needed")
    interpreter = os.path.abspath(args.cmd)
    if not os.access(interpreter, os.X_OK):
        parser.error("%s is not a program" % args.cmd)

    if args.diff:
        showdiff(run(pick(sections, args.diff), interpreter, args.seconds,
                     os.path.abspath(args.keep) if args.keep else None))
        return 0

    chosen = [pick(sections, name) for name in args.only] if args.only else sections
    matched = expected = 0
    faults = []
    for section in chosen:
        result = run(section, interpreter, args.seconds)
        got, want = len(result["pairs"]), len(section.expected)
        matched += got
        expected += want
        notes = []
        if result["refusals"]:
            notes.append("refused %d" % len(result["refusals"]))
        if result["timed_out"]:
            notes.append("TIMED OUT after %gs" % args.seconds)
            faults.append("%s ran out of time" % section.title)
        elif result["flooded"]:
            notes.append("OUTPUT CUT at %d MiB" % (OUTPUT_BYTES >> 20))
            faults.append("%s wrote without end" % section.title)
        elif not result["refusals"] and got < want:
            notes.append("SILENTLY WRONG")
            faults.append("%s refused nothing but missed %d lines" % (section.title, want - got))
        print("%2d %-44s %4d/%-4d %s" % (section.number, section.title, got, want, ", ".join(notes)))
        sys.stdout.flush()
    share = matched / expected if expected else 0.0
    print("total %d/%d (%.1f%%), pass needs %.0f%%" % (matched, expected, 100 * share,
                                                        100 * PASS_FRACTION))
    if args.only:
        return 0
    if share < PASS_FRACTION:
        faults.append("the total %.1f%% is below %.0f%%" % (100 * share, 100 * PASS_FRACTION))
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
