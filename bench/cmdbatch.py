#!/usr/bin/env python3
"""Writes one batch file and a dash script of the same logic, LINES lines each.

  cmdbatch.py LINES forward|backward OUT.bat OUT.sh

Blocks of ten lines: set, if (==, not, defined), echo, rem and a forward
goto over a line; "backward" also loops three times on a backward goto in
every block, as a batch file's counting loop does. Both print the same lines
and end with status 0.
"""

import sys

BLOCK = 10


def forward(k):
    batch = [
        "set v=%d" % k,
        'if "%%v%%"=="%d" goto next%d' % (k, k),
        "echo unreachable %d" % k,
        ":next%d" % k,
        "set name%d=value %d" % (k, k),
        "if defined name%d echo block %d" % (k, k),
        'if not "%%v%%"=="%d" echo wrong %d' % (k, k),
        "rem padding %d" % k,
        "echo %%name%d%%" % k,
        "set v=",
    ]
    shell = [
        "v=%d" % k,
        'if [ "$v" = "%d" ]; then :; else' % k,
        "echo unreachable %d" % k,
        "fi",
        'name%d="value %d"' % (k, k),
        '[ -n "${name%d+x}" ] && echo block %d' % (k, k),
        '[ "$v" = "%d" ] || echo wrong %d' % (k, k),
        "# padding %d" % k,
        'echo "$name%d"' % k,
        "v=",
    ]
    return batch, shell


def backward(k):
    batch = [
        "set c=",
        ":top%d" % k,
        "set c=%c%x",
        'if not "%%c%%"=="xxx" goto top%d' % k,
        'if "%%c%%"=="xxx" goto next%d' % k,
        "echo unreachable %d" % k,
        ":next%d" % k,
        "set name%d=value %d" % (k, k),
        "if defined name%d echo block %d" % (k, k),
        "echo %%name%d%% %%c%%" % k,
    ]
    shell = [
        "c=",
        "while :; do",
        'c="${c}x"',
        '[ "$c" = "xxx" ] && break; done',
        'if [ "$c" = "xxx" ]; then :; else',
        "echo unreachable %d; fi" % k,
        "# next%d" % k,
        'name%d="value %d"' % (k, k),
        '[ -n "${name%d+x}" ] && echo block %d' % (k, k),
        'echo "$name%d" "$c"' % k,
    ]
    return batch, shell


def main():
    if len(sys.argv) != 5 or sys.argv[2] not in ("forward", "backward"):
        sys.exit(__doc__)
    lines, form, bat, sh = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    block = forward if form == "forward" else backward
    batch, shell = ["@echo off"], []
    for k in range(lines // BLOCK):
        b, s = block(k)
        batch += b
        shell += s
    # "set c=" of an unset name leaves errorlevel 1, which would be the status.
    batch.append("exit /b 0")
    shell.append("exit 0")
    # CR LF, as the era's batch files were kept.
    with open(bat, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in batch))
    with open(sh, "w") as f:
        f.write("".join(line + "\n" for line in shell))


if __name__ == "__main__":
    main()
