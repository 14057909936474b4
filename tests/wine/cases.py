"""The table of runs: each case is a project folder before the run and what
the run must leave behind - the tools' command lines in order, the files,
the bytes of tvq.gba, the transcript on standard output, the exit status.

The expected image is built the way the fixture tool (tests/fixture) builds its outputs, so
a wrong order of assembly (padding after the archive, ee.dat before it, the
header stamped before the copy) shows as different bytes.
"""

import os
import sys
from dataclasses import dataclass

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))

import vornakit_harness as vh  # noqa: E402
from vornakit_harness import (ARCHIVE, BANNER, COMPILE_FAILED, COMPILED, COMPILING,  # noqa: E402
                              CONVERTED, CONVERTING, LINKED, LINKING, MULTISOURCE)
from vornakit_harness import BAD_ELF as BAD_MAIN_ELF, BAD_OBJECT as BAD_MAIN_O  # noqa: E402
from vornakit_harness import NO_ELF as NO_MAIN_ELF, NO_OBJECT as NO_MAIN_O  # noqa: E402
from vornakit_harness import MULTISOURCES as SOURCES, obj, padded, rom, stamped  # noqa: E402,F401

# Wine's cmd prompt. Standard input is at its end, so no key and no line end
# follow it: the prompt is the last thing on standard output.
PAUSE = "Press any key to continue... "

GBFS = r"lz\tools\gbfs tvqgba.gbfs lz\*.lz"
ARCHIVE_CC = r"C:\devkitadv\bin\gcc  -c -O3 -ffast-math -mthumb -mthumb-interwork main.c"
ARCHIVE_LD = r"C:\devkitadv\bin\gcc -marm -mthumb-interwork -o main.elf main.o"
MULTI_LD = r"C:\devkitadv\bin\gcc -marm -mthumb-interwork -o main.elf *.o"
OBJCOPY = r"C:\devkitadv\bin\objcopy -O binary main.elf main.gba"
PADBIN = r"lz\tools\padbin 256 main.gba"
GBAFIX = r"C:\devkitadv\tools\gbafix tvq.gba -tTVQ_Advance -cTVQA -v1"


def multi_compile_line(source):
    """What one compile of the && chain receives: Wine's cmd hands each
    command on with the blanks before its && (two after music.c)."""
    line = r"C:\devkitadv\bin\gcc -c -O3 -mthumb-interwork " + source
    if source == "music.c":
        return line + "  "
    return line if source == "allobjs.c" else line + " "


# Files every clean-up pattern matches: the run must delete them all.
STALE = {
    ARCHIVE: {"old.gba": b"stale image", "old.o": b"stale", "old.elf": b"stale",
              "game.sav": b"save"},
    MULTISOURCE: {"old.gba": b"stale image", "data1.o": b"stale", "old.o": b"stale",
                  "old.elf": b"stale", "game.sav": b"save"},
}
EE_DAT = b"EEPROM_V124\x00\xff\x10"
LZ = {"lz/title.lz": b"\x10\x20\x00\x00title", "lz/Music.lz": b"\x10\x08\x00\x00tune"}
OK_SOURCE = b"int main(void) { return 0; }\n"


# -- The fixture tools' outputs; under Windows they take inputs in name order

def elf(objects):
    """objects: {object name: bytes}, linked in name order."""
    return vh.elf([objects[name] for name in sorted(objects, key=str.lower)])


def gbfs(files):
    """files: {windows name: bytes}, packed in name order."""
    return vh.gbfs([(name, files[name]) for name in sorted(files, key=str.lower)])


# -- Cases ---------------------------------------------------------------

@dataclass
class Case:
    program: str
    name: str
    files: dict                 # the project before the run: path -> bytes
    calls: list                 # command lines the tools received, in order
    made: dict                  # files the run leaves besides the project's own
    stdout: list                # transcript lines, CR stripped
    status: int
    note: str = ""
    # gbfs.exe and padbin.exe are our real tools' Windows builds; what they
    # make is whatever their POSIX builds make of the same files.
    real_tools: bool = False

    @property
    def id(self):
        return "%s.%s" % ("archive" if self.program == ARCHIVE else "multisource", self.name)


def archive_project(main_c=OK_SOURCE, ee_dat=EE_DAT, lz=True, extra=None):
    files = {"main.c": main_c, "lz/tools/gbfs.exe": None, "lz/tools/padbin.exe": None}
    if ee_dat is not None:
        files["ee.dat"] = ee_dat
    if lz:
        files.update(LZ)
    files.update(STALE[ARCHIVE])
    files.update(extra or {})
    return files


def multi_project(main_c=OK_SOURCE, ee_dat=EE_DAT, drop=(), broken=()):
    files = {}
    for source in SOURCES:
        if source in drop:
            continue
        text = ("int %s_data;\n" % source[:-2]).encode()
        files[source] = main_c if source == "main.c" else (b"#error\n" if source in broken else text)
    if ee_dat is not None:
        files["ee.dat"] = ee_dat
    files.update(STALE[MULTISOURCE])
    return files


def gbfs_of(files):
    return gbfs({name.replace("/", "\\"): data for name, data in files.items()
                 if name.startswith("lz/") and name.endswith(".lz")})


def archive_cases():
    main_o = obj("main.c", OK_SOURCE)
    main_elf = elf({"main.o": main_o})
    archive = gbfs_of(LZ)
    main2 = padded(rom(main_elf)) + archive
    head = BANNER + ["gbfs: packed 2 files into tvqgba.gbfs", COMPILING]
    compiled = head + ["gcc: compiled main.c", COMPILED, ""]
    linked = compiled + [LINKING, "gcc: linked main.elf", LINKED, ""]
    converted = linked + [CONVERTING, "objcopy: wrote main.gba", CONVERTED, "",
                          "padbin: padded main.gba"]
    built = {"tvqgba.gbfs": archive, "main2.gba": main2}

    yield Case(ARCHIVE, "success", archive_project(),
               [GBFS, ARCHIVE_CC, ARCHIVE_LD, OBJCOPY, PADBIN, GBAFIX],
               dict(built, **{"tvq.gba": stamped(main2 + EE_DAT)}),
               converted + [PAUSE], 0,
               note="Wine's copy prints no report, so nothing follows padbin's line")

    # The real tools do not log their command lines; padbin is quiet and
    # gbfs lists what it packed, by stored name in directory order.
    quiet = [line for line in converted if not line.startswith(("gbfs:", "padbin:"))]
    stored = sorted((name.split("/")[-1], len(data)) for name, data in LZ.items())
    listing = ["%s (%d bytes)" % item for item in stored]
    yield Case(ARCHIVE, "real_gbfs_and_padbin", archive_project(),
               [ARCHIVE_CC, ARCHIVE_LD, OBJCOPY, GBAFIX], {},
               quiet[:len(BANNER)] + listing + quiet[len(BANNER):] + [PAUSE],
               0, real_tools=True)

    yield Case(ARCHIVE, "compile_failure", archive_project(main_c=b"#error broken\n"),
               [GBFS, ARCHIVE_CC], {"tvqgba.gbfs": archive},
               head + ["gcc: main.c: #error", COMPILE_FAILED, PAUSE], 1)

    source = b"int main(void) { return 0; } // LINK_ERROR\n"
    yield Case(ARCHIVE, "link_failure_with_main_o", archive_project(main_c=source),
               [GBFS, ARCHIVE_CC, ARCHIVE_LD],
               {"tvqgba.gbfs": archive, "main.o": obj("main.c", source)},
               head + ["gcc: compiled main.c", COMPILED, "", LINKING,
                       "gcc: main.o: undefined reference", BAD_MAIN_O, PAUSE], 1)

    yield Case(ARCHIVE, "link_failure_without_main_o",
               archive_project(main_c=b"// NO_OBJECT\n"),
               [GBFS, ARCHIVE_CC, ARCHIVE_LD], {"tvqgba.gbfs": archive},
               head + ["gcc: compiled main.c, wrote no object", COMPILED, "", LINKING,
                       "gcc: main.o: No such file or directory", NO_MAIN_O, PAUSE], 1)

    source = b"int main(void) { return 0; } // ROM_ERROR\n"
    yield Case(ARCHIVE, "rom_failure_with_main_elf", archive_project(main_c=source),
               [GBFS, ARCHIVE_CC, ARCHIVE_LD, OBJCOPY],
               {"tvqgba.gbfs": archive, "main.o": obj("main.c", source),
                "main.elf": elf({"main.o": obj("main.c", source)})},
               head + ["gcc: compiled main.c", COMPILED, "", LINKING, "gcc: linked main.elf",
                       LINKED, "", CONVERTING, "objcopy: main.elf: file format not recognized",
                       BAD_MAIN_ELF, PAUSE], 1)

    source = b"int main(void) { return 0; } // NO_ELF\n"
    yield Case(ARCHIVE, "rom_failure_without_main_elf", archive_project(main_c=source),
               [GBFS, ARCHIVE_CC, ARCHIVE_LD, OBJCOPY],
               {"tvqgba.gbfs": archive, "main.o": obj("main.c", source)},
               head + ["gcc: compiled main.c", COMPILED, "", LINKING,
                       "gcc: linked, wrote no main.elf", LINKED, "", CONVERTING,
                       "objcopy: 'main.elf': No such file", NO_MAIN_ELF, PAUSE], 1)

    # No data files: gbfs fails and the copy joins the archive an earlier
    # run left; the build goes on, but the status tells of the failure.
    stale_archive = b"GBFS\nlz\\old.lz\nolder data"
    main2_stale = padded(rom(main_elf)) + stale_archive
    yield Case(ARCHIVE, "no_data_files",
               archive_project(lz=False, extra={"tvqgba.gbfs": stale_archive}),
               [GBFS, ARCHIVE_CC, ARCHIVE_LD, OBJCOPY, PADBIN, GBAFIX],
               {"main2.gba": main2_stale, "tvq.gba": stamped(main2_stale + EE_DAT)},
               BANNER + [r"gbfs: cannot read lz\*.lz", COMPILING] + converted[len(head):] + [PAUSE],
               1)

    # ee.dat missing: Wine's fault, not ours. Its copy /b main2.gba+ee.dat
    # tvq.gba copies what it finds and reports success, so tvq.gba is
    # main2.gba stamped and the status is 0; the program counts on a failed
    # copy there (our stand-in fails it, and the status is then 1).
    yield Case(ARCHIVE, "missing_ee_dat", archive_project(ee_dat=None),
               [GBFS, ARCHIVE_CC, ARCHIVE_LD, OBJCOPY, PADBIN, GBAFIX],
               dict(built, **{"tvq.gba": stamped(main2)}),
               converted + [PAUSE], 0,
               note="Wine's copy leaves a partial target and reports success")


def multi_cases():
    sources = multi_project()
    objects = {s[:-2] + ".o": obj(s, sources[s]) for s in SOURCES}
    compile_calls = [multi_compile_line(s) for s in SOURCES]
    compiled_lines = ["gcc: compiled " + s for s in SOURCES]
    others = {name: data for name, data in objects.items() if name != "main.o"}
    image = rom(elf(objects))
    head = BANNER + [COMPILING]
    compiled = head + compiled_lines + [COMPILED, ""]
    linked = compiled + [LINKING, "gcc: linked main.elf", LINKED, ""]
    converted = linked + [CONVERTING, "objcopy: wrote main.gba", CONVERTED, ""]

    yield Case(MULTISOURCE, "success", sources,
               compile_calls + [MULTI_LD, OBJCOPY, GBAFIX],
               dict(others, **{"tvq.gba": stamped(image + EE_DAT)}),
               converted + [PAUSE], 0)

    # The failing compile is the last of the chain, so its status is the
    # line's on Wine as on Windows.
    yield Case(MULTISOURCE, "compile_failure", multi_project(broken=("allobjs.c",)),
               compile_calls,
               {n: d for n, d in objects.items() if n != "allobjs.o"},
               head + compiled_lines[:-1] + ["gcc: allobjs.c: #error", COMPILE_FAILED, PAUSE], 1)

    # Wine's fault, not ours: its cmd does not stop a && chain after a
    # failure, so the compiles after music.c still run, the line's status is
    # that of allobjs.c, and the build goes on to a tvq.gba without music.
    # On Windows the chain stops at music.c and the compile report follows.
    without_music = {n: d for n, d in objects.items() if n != "music.o"}
    yield Case(MULTISOURCE, "missing_source_wine_runs_chain_on", multi_project(drop=("music.c",)),
               compile_calls + [MULTI_LD, OBJCOPY, GBAFIX],
               dict({n: d for n, d in without_music.items() if n != "main.o"},
                    **{"tvq.gba": stamped(rom(elf(without_music)) + EE_DAT)}),
               head + compiled_lines[:3] + ["gcc: music.c: No such file or directory"]
               + compiled_lines[4:] + [COMPILED, "", LINKING, "gcc: linked main.elf", LINKED, "",
                                       CONVERTING, "objcopy: wrote main.gba", CONVERTED, "", PAUSE],
               0, note="Wine's cmd runs a && chain on after a failure")

    source = b"int main(void) { return 0; } // LINK_ERROR\n"
    with_main = dict(objects, **{"main.o": obj("main.c", source)})
    yield Case(MULTISOURCE, "link_failure_with_main_o", multi_project(main_c=source),
               compile_calls + [MULTI_LD], with_main,
               compiled + [LINKING, "gcc: main.o: undefined reference", BAD_MAIN_O, PAUSE], 1)

    source = b"// NO_OBJECT\n"
    yield Case(MULTISOURCE, "link_failure_without_main_o", multi_project(main_c=source),
               compile_calls + [MULTI_LD], others,
               head + ["gcc: compiled main.c, wrote no object"] + compiled_lines[1:]
               + [COMPILED, "", LINKING, "gcc: undefined reference to `main'", NO_MAIN_O, PAUSE], 1)

    source = b"int main(void) { return 0; } // ROM_ERROR\n"
    bad = dict(objects, **{"main.o": obj("main.c", source)})
    yield Case(MULTISOURCE, "rom_failure_with_main_elf", multi_project(main_c=source),
               compile_calls + [MULTI_LD, OBJCOPY], dict(bad, **{"main.elf": elf(bad)}),
               linked + [CONVERTING, "objcopy: main.elf: file format not recognized",
                         BAD_MAIN_ELF, PAUSE], 1)

    source = b"int main(void) { return 0; } // NO_ELF\n"
    yield Case(MULTISOURCE, "rom_failure_without_main_elf", multi_project(main_c=source),
               compile_calls + [MULTI_LD, OBJCOPY], dict(objects, **{"main.o": obj("main.c", source)}),
               compiled + [LINKING, "gcc: linked, wrote no main.elf", LINKED, "", CONVERTING,
                           "objcopy: 'main.elf': No such file", NO_MAIN_ELF, PAUSE], 1)

    # A failing header stamp is an assembly failure: the image stays as
    # copied, and the status says the build did not finish. gbafix runs
    # with >nul, so its complaint does not show.
    source = b"int main(void) { return 0; } // STAMP_ERROR\n"
    unstamped = dict(objects, **{"main.o": obj("main.c", source)})
    yield Case(MULTISOURCE, "stamp_failure", multi_project(main_c=source),
               compile_calls + [MULTI_LD, OBJCOPY, GBAFIX],
               dict(others, **{"tvq.gba": rom(elf(unstamped)) + EE_DAT}),
               converted + [PAUSE], 1)


def all_cases():
    return list(archive_cases()) + list(multi_cases())


def by_id():
    return {case.id: case for case in all_cases()}
