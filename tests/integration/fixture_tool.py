"""A stand-in for one outside tool (gcc, objcopy, gbafix, gbfs, padbin).

Copied under each tool's name into a fixture toolchain. It logs its command
line, says on standard output that it ran, and then does a small, checkable
version of the tool's job, or fails when FIXTURE_FAIL names its step.

Steps: gbfs, compile (also compile:<source>), link, rom, padbin, gbafix.
FIXTURE_NOOUTPUT names steps that succeed without making their output.
"""
import json
import os
import sys


def step_of(tool, args):
    if tool == "gcc":
        return "compile" if "-c" in args else "link"
    return {"objcopy": "rom"}.get(tool, tool)


def inputs(args, skip_value_of=()):
    """Operands: words that are not options nor the value of one."""
    found, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in skip_value_of:
            skip = True
        elif not arg.startswith("-"):
            found.append(arg)
    return found


def read_regular(path):
    if not os.path.isfile(path):
        sys.exit(f"fixture: cannot read input: {path}")
    with open(path, "rb") as f:
        return f.read()


def main():
    tool = os.path.basename(sys.argv[0])
    args = sys.argv[1:]
    step = step_of(tool, args)
    with open(os.environ["FIXTURE_LOG"], "a") as log:
        log.write(json.dumps({"tool": tool, "args": args}) + "\n")
    print(f"{tool} ran", flush=True)

    sources = [a for a in args if a.endswith(".c")]
    wanted = set(filter(None, os.environ.get("FIXTURE_FAIL", "").split(",")))
    if step in wanted or any(f"{step}:{s}" in wanted for s in sources):
        sys.exit(f"{tool}: failing as asked")
    quiet = step in set(os.environ.get("FIXTURE_NOOUTPUT", "").split(","))

    if step == "compile":
        for source in sources:
            data = read_regular(source)
            if not quiet:
                with open(source[:-2] + ".o", "wb") as f:
                    f.write(b"OBJ:" + data)
    elif step == "link":
        output = args[args.index("-o") + 1]
        data = b"".join(read_regular(p) for p in inputs(args, ("-o",)))
        if not quiet:
            with open(output, "wb") as f:
                f.write(b"ELF:" + data)
    elif step == "rom":
        source, target = inputs(args, ("-O",))
        data = read_regular(source)
        if not quiet:
            # A header's room of zeros, then the program; 300 + bytes long.
            with open(target, "wb") as f:
                f.write(bytes(0xC0) + b"ROM:" + data + bytes(300))
    elif step == "gbfs":
        archive, *files = args
        body = b"GBFS\n"
        for path in files:
            if os.path.exists(path):
                body += os.path.basename(path).encode() + b"=" + read_regular(path) + b"\n"
        if not quiet:
            with open(archive, "wb") as f:
                f.write(body)
    elif step == "padbin":
        count, path = int(args[0]), args[1]
        size = len(read_regular(path))
        with open(path, "ab") as f:
            f.write(bytes(-size % count))
    elif step == "gbafix":
        path = args[0]
        data = bytearray(read_regular(path))
        if len(data) < 0xC0:
            sys.exit(f"gbafix: file too short: {path}")
        data[0xA0:0xB0] = b"TVQ_Advance\0TVQA"
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
