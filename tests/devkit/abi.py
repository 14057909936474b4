#!/usr/bin/env python3
"""abi.py CASE KIT FIXTURES FOLDER: drive C's struct layout.

sizes: the old kit's names (gcc, g++, arm-agb-elf-*, arm-agb-elf/bin/*) lay
out every struct and union in multiples of 4 bytes, as its compiler did, and
with no word about it; a devkitARM project's names (arm-none-eabi-* leading to
drive C's tools) and a project's own -mabi= or -mstructure-size-boundary= keep
today's. The old layout is the one GCC's own -mstructure-size-boundary=32
gives.

library: the C library's structs and ours keep the layout of the prebuilt
newlib under the old layout (every size and member offset the same), but for
the one struct that lives inside another with room to spare."""
import os
import re
import subprocess
import sys

CASE = sys.argv[1]
KIT, FIXTURES, FOLDER = (os.path.abspath(path) for path in sys.argv[2:5])

# layout.h's table: the old compiler's, and today's.
OLD_C = [4, 4, 8, 8, 4, 8, 1, 1, 4, 8, 12, 4, 144, 144, 148]
TODAY_C = [1, 3, 6, 2, 1, 5, 1, 1, 1, 8, 7, 1, 142, 142, 144]
# layout.cpp's: an empty class, a derived one, one with a virtual function,
# a template's instance.
OLD_CXX = OLD_C + [4, 8, 8, 4]
TODAY_CXX = TODAY_C + [1, 2, 8, 1]


class Failed(Exception):
    pass


def run(line, expect_quiet=True):
    result = subprocess.run(line, cwd=FOLDER, capture_output=True, text=True)
    if result.returncode != 0:
        raise Failed("failed (%d): %s\n%s%s" % (result.returncode, " ".join(line), result.stdout,
                                                 result.stderr))
    if expect_quiet and result.stderr.strip():
        raise Failed("%s says:\n%s" % (" ".join(line), result.stderr))
    return result.stdout


def cross_compiler(name):
    """The cross compiler drive C runs for NAME (gcc or g++), from lib/toolchain."""
    with open(os.path.join(KIT, "lib", "toolchain")) as listing:
        for line in listing:
            tool, _, path = line.rstrip("\n").partition(" ")
            if tool == name:
                return path
    raise Failed("lib/toolchain names no %s" % name)


def table(compiler, source, *options, quiet=True):
    """The words of `layout` in SOURCE compiled to assembly."""
    assembly = run([compiler, "-S", "-O2", "-Wall", *options, source, "-o", "-"], quiet)
    words = assembly.split("layout:", 1)
    if len(words) != 2:
        raise Failed("no layout table in the assembly of %s by %s" % (source, compiler))
    values = []
    for line in words[1].splitlines()[1:]:
        match = re.match(r"\s*\.(word|4byte)\s+(\d+)\s*$", line)
        if not match:
            if values:
                break
            continue
        values.append(int(match.group(2)))
    return values


def link_named(name, leads_to):
    path = os.path.join(FOLDER, name)
    if os.path.lexists(path):
        os.unlink(path)
    os.symlink(leads_to, path)
    return path


def sizes():
    bin_folder = os.path.join(KIT, "bin")
    devkitarm = os.path.join(FOLDER, "devkitarm")
    os.makedirs(devkitarm, exist_ok=True)
    # A devkitPro of drive C's tools under the names that kit gave them.
    arm_gcc = link_named(os.path.join("devkitarm", "arm-none-eabi-gcc"), os.path.join(bin_folder, "gcc"))
    arm_gxx = link_named(os.path.join("devkitarm", "arm-none-eabi-g++"), os.path.join(bin_folder, "g++"))
    old_folder = os.path.join(KIT, "arm-agb-elf", "bin")
    # compiler | source | options | expected | quiet
    cases = [
        (os.path.join(bin_folder, "gcc"), "layout.c", [], OLD_C),
        (os.path.join(bin_folder, "gcc"), "layout.c", ["-mthumb", "-mthumb-interwork"], OLD_C),
        (os.path.join(bin_folder, "gcc"), "layout.c", ["-marm", "-O0"], OLD_C),
        (os.path.join(bin_folder, "gcc"), "layout.c", ["-std=c99"], OLD_C),
        (os.path.join(bin_folder, "gcc"), "layout.c", ["-mapcs-frame"], OLD_C),
        (os.path.join(bin_folder, "arm-agb-elf-gcc"), "layout.c", [], OLD_C),
        (os.path.join(old_folder, "gcc"), "layout.c", [], OLD_C),
        (os.path.join(bin_folder, "gcc"), "layout.cpp", [], OLD_CXX),
        (os.path.join(bin_folder, "g++"), "layout.cpp", [], OLD_CXX),
        (os.path.join(bin_folder, "arm-agb-elf-g++"), "layout.cpp", [], OLD_CXX),
        (os.path.join(old_folder, "g++"), "layout.cpp", [], OLD_CXX),
        (arm_gcc, "layout.c", [], TODAY_C),
        (arm_gxx, "layout.cpp", [], TODAY_CXX),
        (os.path.join(bin_folder, "gcc"), "layout.c", ["-mabi=aapcs"], TODAY_C),
        (os.path.join(bin_folder, "g++"), "layout.cpp", ["-mabi=aapcs"], TODAY_CXX),
    ]
    failures = []
    for compiler, source, options, expected in cases:
        got = table(compiler, os.path.join(FIXTURES, source), *options)
        shown = "%s %s %s" % (os.path.relpath(compiler, KIT) if compiler.startswith(KIT) else
                              os.path.relpath(compiler, FOLDER), " ".join(options), source)
        print("%s: %s" % (shown, got))
        if got != expected:
            failures.append("%s: %s, expected %s" % (shown, got, expected))
    # A project's own boundary is its own (GCC says its word on the option).
    got = table(os.path.join(bin_folder, "gcc"), os.path.join(FIXTURES, "layout.c"),
                "-mstructure-size-boundary=8", quiet=False)
    if got != TODAY_C:
        failures.append("gcc -mstructure-size-boundary=8: %s, expected %s" % (got, TODAY_C))
    # The old layout is GCC's own for that boundary, in C and in C++.
    for name, source, expected in (("gcc", "layout.c", OLD_C), ("g++", "layout.cpp", OLD_CXX)):
        got = table(cross_compiler(name), os.path.join(FIXTURES, source), "-mcpu=arm7tdmi",
                    "-mstructure-size-boundary=32", quiet=False)
        if got != expected:
            failures.append("the cross %s with -mstructure-size-boundary=32: %s, expected %s" %
                            (name, got, expected))
    if failures:
        raise Failed("\n".join(failures))


def layouts(compiler, source):
    """(where, what, value) of every struct, union and member of SOURCE's
    debugging information, in order: sizes and member offsets."""
    objdump = os.path.join(KIT, "bin", "objdump")
    base = os.path.basename(compiler)
    obj = os.path.join(FOLDER, "library-%s.o" % base)
    run([compiler, "-c", "-g", "-fno-eliminate-unused-debug-types", "-I" + FIXTURES, source, "-o", obj])
    dump = run([objdump, "--dwarf=info", obj])
    entries = []
    scope = []  # names of the enclosing structs, by depth
    tag = None
    for line in dump.splitlines():
        die = re.match(r"\s*<(\d+)><[0-9a-f]+>: Abbrev Number: \d+ \((DW_TAG_\w+)\)", line)
        if die:
            depth = int(die.group(1))
            tag = die.group(2)
            del scope[depth:]
            scope.extend([""] * (depth + 1 - len(scope)))
            continue
        attribute = re.match(r"\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*:\s*(.*)$", line)
        if not attribute or tag not in ("DW_TAG_structure_type", "DW_TAG_union_type", "DW_TAG_member"):
            continue
        name, value = attribute.groups()
        depth = len(scope) - 1
        if name == "DW_AT_name":
            scope[depth] = value.rsplit(": ", 1)[-1].strip()
        elif name in ("DW_AT_byte_size", "DW_AT_data_member_location"):
            where = ".".join(part or "?" for part in scope[1:])  # below the unit
            entries.append((where, "size" if name == "DW_AT_byte_size" else "offset", value.strip()))
    return entries


def library():
    os.makedirs(FOLDER, exist_ok=True)
    source = os.path.join(FIXTURES, "library.c")
    old = layouts(os.path.join(KIT, "bin", "gcc"), source)
    # Today's layout, the one newlib was built with: drive C's gcc under a
    # devkitARM name, so every other option is the same.
    today = layouts(link_named("arm-none-eabi-gcc", os.path.join(KIT, "bin", "gcc")), source)
    structs = sum(1 for where, what, _ in today if what == "size" and "." not in where)
    print("%d struct and union types, %d sizes and offsets compared" % (structs, len(today)))
    if len(old) != len(today):
        raise Failed("the two compiles describe different types (%d entries, %d)" % (len(old), len(today)))
    differences = [(a, b) for a, b in zip(old, today) if a != b]
    for a, b in differences:
        print("differs: %s %s: %s under the old layout, %s today" % (a[0], a[1], a[2], b[2]))
    if any(a[:2] != b[:2] for a, b in differences):
        raise Failed("the two compiles describe different types")
    # _rand48 (three seeds, three multipliers, an addend: 14 bytes) lives only
    # inside struct _reent, where the member after it starts at 104 either way.
    allowed = {("_rand48", "size", "16", "14")}
    wrong = [d for d in differences if (d[0][0], d[0][1], d[0][2], d[1][2]) not in allowed]
    if wrong:
        raise Failed("under the old layout the C library's structs differ from newlib's own:\n" +
                     "\n".join("%s %s: %s, newlib's %s" % (a[0], a[1], a[2], b[2]) for a, b in wrong))
    if not differences:
        # The old layout reached the compile: _rand48 must have grown.
        raise Failed("no struct grew under drive C's gcc: the old layout did not reach the compile")
    # What a game shares with the library by value or through macros (getc,
    # putc, stdout) was among the compared.
    seen = {where for where, _, _ in today}
    # (? is a struct without a tag: _reent's inner one, div_t, mbstate_t.)
    for where in ("__sFILE._p", "__sFILE._mbstate", "_reent._stdout", "?._r48", "?._mblen_state",
                  "?.quot", "?.__count", "tm.tm_isdst", "lconv.int_p_sign_posn", "stat.st_size",
                  "timeval.tv_usec", "timespec.tv_nsec", "GBFS_FILE.dir_nmemb",
                  "GBFS_ENTRY.data_offset"):
        if where not in seen:
            raise Failed("no %s in the debugging information" % where)


def main():
    os.makedirs(FOLDER, exist_ok=True)
    try:
        {"sizes": sizes, "library": library}[CASE]()
    except Failed as failure:
        print("FAILED: %s" % failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
