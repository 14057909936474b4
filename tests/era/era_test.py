#!/usr/bin/env python3
"""Builds one real project of the DevKit Advance years with its own build
files, unchanged, over drive C, boots it headless and judges what it shows.

Usage: era_test.py NAME, with ERA_CORPUS (the corpus folder), ERA_KIT (drive
C's devkitadv), ERA_CMD (vornakit-cmd), ERA_FRAME (vornakit-era-frame) and
ERA_WORK (a scratch folder) in the environment. Every program runs from an
argument list; no command line goes through a shell.
"""
import gzip
import os
import shutil
import subprocess
import sys
import tarfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from vornakit_harness import modbus_crc  # noqa: E402

CORPUS = os.environ.get("ERA_CORPUS", "")
KIT = os.environ.get("ERA_KIT", "")
CMD = os.environ.get("ERA_CMD", "")
FRAME = os.environ.get("ERA_FRAME", "")
WORK = os.environ.get("ERA_WORK", "")
SKIP = 77


class Failed(Exception):
    pass


def run(argv, cwd, what):
    """Runs a build step; its output is shown, and a failure names the step."""
    print("+", " ".join(argv), "(in %s)" % cwd, flush=True)
    result = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, errors="replace", timeout=900)
    print(result.stdout, end="", flush=True)
    return result


def make(folder, *variables):
    return run([os.path.join(KIT, "bin", "make"), *variables], folder, "make")


def batch(folder, name):
    return run([CMD, name], folder, name)


def read(path):
    with open(path, "rb") as handle:
        return handle.read()


def expect_stamped(rom):
    data = read(rom)
    problems = []
    if len(data) < 0xC0:
        raise Failed("%s: %d bytes, shorter than a header" % (rom, len(data)))
    if modbus_crc(data[0x04:0xA0]) != 0xCF56:
        problems.append("no boot logo at 0x04")
    if data[0xB2] != 0x96:
        problems.append("0x%02X at 0xB2, not 0x96" % data[0xB2])
    if (sum(data[0xA0:0xBE]) + 0x19) & 0xFF:
        problems.append("complement check at 0xBD wrong")
    if problems:
        raise Failed("%s not stamped: %s" % (os.path.basename(rom), ", ".join(problems)))


def frame(rom, frames, *holds):
    out = rom + ".%d.rgb" % frames
    result = subprocess.run([FRAME, rom, str(frames), out, *map(str, holds)], capture_output=True,
                            text=True, timeout=300)
    if result.returncode != 0:
        raise Failed("cannot boot %s: %s" % (rom, result.stderr.strip()))
    info = dict(line.split() for line in result.stdout.splitlines())
    return read(out), int(info["colours"]), int(info["illegal"])


def same_pixels(ours, theirs):
    pixels = min(len(ours), len(theirs)) // 3
    same = sum(1 for i in range(0, pixels * 3, 3) if ours[i:i + 3] == theirs[i:i + 3])
    return same / max(pixels, 1)


def expect_like(what, ours, theirs, least):
    share = same_pixels(ours, theirs)
    print("%s: %.1f%% of the pixels as expected (at least %.0f%%)" % (what, share * 100, least * 100))
    if share < least:
        raise Failed("%s: only %.1f%% of the pixels as expected, at least %.0f%% wanted" %
                     (what, share * 100, least * 100))


def reference(name):
    with gzip.open(os.path.join(CORPUS, name)) as handle:
        return handle.read()


def built(result, path, step):
    """The build's product, or what stopped it: its last lines."""
    if os.path.isfile(path):
        return path
    tail = "\n".join(result.stdout.strip().splitlines()[-8:])
    raise Failed("%s made no %s (status %d); its last lines:\n%s" %
                 (step, os.path.basename(path), result.returncode, tail))


def unpack(tarball):
    target = os.path.join(WORK, tarball.split("-")[0] + "-" + tarball.split("-")[1][:4])
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    with tarfile.open(os.path.join(CORPUS, tarball)) as archive:
        if hasattr(tarfile, "data_filter"):
            archive.extractall(target, filter="data")
        else:
            # Debian 12's Python predates extraction filters: the same
            # refusals by hand, so no member lands outside the folder.
            for member in archive.getmembers():
                inside = os.path.realpath(os.path.join(target, member.name))
                if not (member.isfile() or member.isdir()) or \
                        not inside.startswith(os.path.realpath(target) + os.sep):
                    raise Failed("%s holds an unsafe member: %s" % (tarball, member.name))
            archive.extractall(target)
    (top,) = os.listdir(target)
    return os.path.join(target, top)


def set_aside(path):
    """The cartridge a repository ships, moved out of the build's way."""
    shipped = path + ".shipped"
    os.replace(path, shipped)
    return shipped


def outside(picture, left, top, right, bottom):
    """The picture with a box of it blanked out."""
    data = bytearray(picture)
    for y in range(top, bottom + 1):
        data[(y * 240 + left) * 3:(y * 240 + right + 1) * 3] = bytes((right - left + 1) * 3)
    return bytes(data)


def gbagi(tarball, script, release_box=None):
    root = unpack(tarball)
    result = batch(root, script)
    rom = built(result, os.path.join(root, "gbagi.bin"), script)
    picture, _, _ = frame(rom, 300)
    expected = reference("gbagi-300.rgb.gz")
    if release_box:
        # An earlier release: its splash draws its own number and date in
        # this box; the rest of the screen is the same.
        picture, expected = outside(picture, *release_box), outside(expected, *release_box)
    expect_like("frame 300", picture, expected, 0.97)


def sgade():
    root = unpack("sgade-2291fdb.tar.gz")
    shipped = set_aside(os.path.join(root, "sample", "Sample.gba"))
    # Their object folders hold nothing in the repository, which keeps no
    # empty folder: a checkout of that time had them.
    for folder in (("build", "intermediate"), ("lib",), ("sample", "build", "intermediate")):
        os.makedirs(os.path.join(root, *folder), exist_ok=True)
    result = make(os.path.join(root, "build"), "CMP_DIR=" + KIT)
    built(result, os.path.join(root, "lib", "libSocrates.a"), "build/Makefile")
    result = make(os.path.join(root, "sample", "build"), "GCC_DIR=" + KIT,
                  "PROJECT_DIR=" + os.path.join(root, "sample"),
                  "SOCRATES_LIB_DIR=" + os.path.join(root, "lib") + "/",
                  "SOCRATES_INC_DIR=" + os.path.join(root, "include") + "/")
    rom = built(result, os.path.join(root, "sample", "Sample.gba"), "sample/build/Makefile")
    ours, _, _ = frame(rom, 120)
    theirs, _, _ = frame(shipped, 120)
    expect_like("frame 120 beside the shipped Sample.gba", ours, theirs, 0.97)
    _, colours, illegal = frame(rom, 600, "START", 300, 306)
    print("frame 600 after START: %d colours, %d illegal opcodes" % (colours, illegal))
    if colours < 100 or illegal:
        raise Failed("frame 600 after START: %d colours (its 3D scene has hundreds), %d illegal "
                     "opcodes" % (colours, illegal))


def xorlix():
    root = unpack("xorlix-615e1e8.tar.gz")
    shipped = set_aside(os.path.join(root, "Xorlix.gba"))
    result = make(root, "DEVKIT=" + KIT)
    rom = built(result, os.path.join(root, "Xorlix.gba"), "make")
    expect_stamped(rom)
    ours, _, _ = frame(rom, 300, "START", 200, 206)
    theirs, _, _ = frame(shipped, 300, "START", 200, 206)
    expect_like("frame 300 after START beside the shipped Xorlix.gba", ours, theirs, 0.97)


def robolib():
    root = unpack("robolib-0b5e55c.tar.gz")
    result = batch(root, "make_helloworld.bat")
    rom = built(result, os.path.join(root, "helloworld.gba"), "make_helloworld.bat")
    expect_stamped(rom)
    if os.path.exists(os.path.join(root, "helloworld.elf")):
        raise Failed("helloworld.elf not deleted by the batch's own del")
    picture, _, _ = frame(rom, 120)
    expect_like("frame 120", picture, reference("robolib-hello.rgb.gz"), 0.97)


def fourkgba():
    root = unpack("4kgba-10885a9.tar.gz")
    # A devkitPro of drive C's tools under the names that kit gave them.
    arm = os.path.join(WORK, "4kgba-devkitarm")
    pro = os.path.join(WORK, "4kgba-devkitpro")
    shutil.rmtree(arm, ignore_errors=True)
    shutil.rmtree(pro, ignore_errors=True)
    os.makedirs(os.path.join(arm, "bin"))
    os.makedirs(os.path.join(pro, "tools", "bin"))
    for tool in ("gcc", "as", "ar", "ld", "objcopy"):
        os.symlink(os.path.join(KIT, "bin", tool), os.path.join(arm, "bin", "arm-none-eabi-" + tool))
    os.symlink(os.path.join(KIT, "tools", "gbafix"), os.path.join(pro, "tools", "bin", "gbafix"))
    folder = os.path.join(root, "minesweeper")
    result = make(folder, "DEVKITARM=" + arm, "DEVKITPRO=" + pro)
    rom = built(result, os.path.join(folder, "minesweeper.gba"), "make")
    expect_stamped(rom)
    _, colours, illegal = frame(rom, 120)
    print("frame 120: %d colours, %d illegal opcodes" % (colours, illegal))
    if colours != 4 or illegal:
        raise Failed("frame 120: %d colours (its field has 4), %d illegal opcodes" % (colours, illegal))


def flappy():
    root = unpack("flappy-6adf629.tar.gz")
    result = make(root, "DEVKIT_ADV=" + KIT, "GBA_PATCHER=" + os.path.join(KIT, "bin", "gbafix"))
    rom = built(result, os.path.join(root, "flappygba.gba"), "make")
    expect_stamped(rom)
    _, colours, illegal = frame(rom, 300)
    print("frame 300: %d colours, %d illegal opcodes" % (colours, illegal))
    if colours <= 1000 or illegal:
        raise Failed("frame 300: %d colours (its game screen has over a thousand), %d illegal "
                     "opcodes" % (colours, illegal))


PROJECTS = {
    "gbagi": lambda: gbagi("gbagi-3cd41d3.tar.gz", "make.bat"),
    "gbagi_old": lambda: gbagi("gbagi-old-1b9dddf.tar.gz", "MAKE.BAT", (24, 88, 191, 150)),
    "sgade": sgade,
    "xorlix": xorlix,
    "robolib": robolib,
    "4kgba": fourkgba,
    "flappy": flappy,
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in PROJECTS:
        sys.exit("usage: era_test.py " + "|".join(PROJECTS))
    if not os.path.isfile(os.path.join(CORPUS, "README.md")):
        print("skipped: the era corpus is not there (%s)" % (CORPUS or "ERA_CORPUS unset"))
        return SKIP
    for name, path in (("ERA_KIT", KIT), ("ERA_CMD", CMD), ("ERA_FRAME", FRAME)):
        if not path or not os.path.exists(path):
            sys.exit("%s does not lead to a built program: %r" % (name, path))
    os.makedirs(WORK, exist_ok=True)
    try:
        PROJECTS[sys.argv[1]]()
    except Failed as failure:
        print("FAILED: %s: %s" % (sys.argv[1], failure))
        return 1
    print("%s: builds and shows what its README says" % sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
