"""vornakit-multisource run end to end over the fixture toolchain."""
import os
import unittest

from harness import (BANNER, BAD_ELF, BAD_OBJECT, COMPILE_FAILED, COMPILED, COMPILING, CONVERTED,
                     CONVERTING, FAILING, LINKED, LINKING, NO_ELF, NO_OBJECT, PROMPT, ProgramTest,
                     vh)

PROGRAM = "vornakit-multisource"
ORDER = ["main.c", "l1.c", "backgrounds.c", "music.c", "rotostuff.c", "sounds.c", "allobjs.c"]
COMPILES = [("gcc", ["-c", "-O3", "-mthumb-interwork", source]) for source in ORDER]
OBJECTS = sorted((s[:-2] + ".o" for s in ORDER), key=str.lower)
LINK = ("gcc", ["-marm", "-mthumb-interwork", "-o", "main.elf"] + OBJECTS)
OBJCOPY = ("objcopy", ["-O", "binary", "main.elf", "main.gba"])
GBAFIX = ("gbafix", ["tvq.gba", "-tTVQ_Advance", "-cTVQA", "-v1"])
ALL_CALLS = COMPILES + [LINK, OBJCOPY, GBAFIX]

SOURCES = {source: f"/* {source} */\n".encode() for source in ORDER}
SOURCES["ee.dat"] = b"EEPROM_V124\0\0\0\0\0"
PROJECT_FILES = set(SOURCES) | {"lz", "lz/tools", "lz/tools/gbfs", "lz/tools/padbin"}
LEFT_OBJECTS = set(OBJECTS) - {"main.o"}
COMPILED_LINE = b"gcc: compiled %s"


def expected_image():
    """Raw image of the fixture objcopy, not padded, then ee.dat; stamped."""
    elf = vh.elf([vh.obj(o[:-2] + ".c", SOURCES[o[:-2] + ".c"]) for o in OBJECTS])
    return vh.stamped(vh.rom(elf) + SOURCES["ee.dat"])


class Success(ProgramTest):
    files = SOURCES

    def test_compiles_seven_links_all_and_appends_ee_dat(self):
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.calls, ALL_CALLS)
        self.assertEqual(self.ws.read("tvq.gba"), expected_image())
        self.assertEqual(self.ws.listing(), PROJECT_FILES | LEFT_OBJECTS | {"tvq.gba"})

    def test_transcript(self):
        run = self.ws.run(PROGRAM)
        self.assertTranscript(run, BANNER + [COMPILING] + [COMPILED_LINE % s.encode() for s in ORDER]
                              + [COMPILED, b"", LINKING, b"gcc: linked main.elf", LINKED, b"",
                                 CONVERTING, b"objcopy: wrote main.gba", CONVERTED, b"", PROMPT])

    def test_objects_of_an_earlier_run_are_deleted_and_not_linked(self):
        for name in ("data1.o", "DATA2.O", "stale.o", "old.gba", "x.elf", "y.sav"):
            self.ws.write(name, b"stale")
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.calls, ALL_CALLS)
        self.assertEqual(self.ws.listing(), PROJECT_FILES | LEFT_OBJECTS | {"tvq.gba"})


class Failures(ProgramTest):
    files = SOURCES

    def test_a_compile_in_the_middle_stops_the_chain(self):
        run = self.ws.run(PROGRAM, fail=["compile:music.c"])
        self.assertEqual(run.calls, COMPILES[:4])
        self.assertEqual(self.ws.listing(), PROJECT_FILES | {"main.o", "l1.o", "backgrounds.o"})
        self.assertStageFailed(run, COMPILED_LINE % b"backgrounds.c", b"gcc: " + FAILING,
                               COMPILE_FAILED)
        self.assertEqual([line for line in run.lines if line.startswith(b"gcc: ")],
                         [COMPILED_LINE % s.encode() for s in ORDER[:3]] + [b"gcc: " + FAILING])

    def test_missing_source_stops_the_chain_there(self):
        os.remove(self.ws.path("music.c"))
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.calls, COMPILES[:4])
        self.assertStageFailed(run, COMPILED_LINE % b"backgrounds.c",
                               b"gcc: music.c: No such file or directory", COMPILE_FAILED)

    def test_a_folder_named_like_an_object_survives_and_breaks_the_link(self):
        os.mkdir(self.ws.path("folder.o"))
        run = self.ws.run(PROGRAM)
        linked = sorted(OBJECTS + ["folder.o"], key=str.lower)
        self.assertEqual(run.calls, COMPILES + [
            ("gcc", ["-marm", "-mthumb-interwork", "-o", "main.elf"] + linked)])
        self.assertStageFailed(run, LINKING, b"gcc: folder.o: Is a directory", BAD_OBJECT)
        self.assertTrue(os.path.isdir(self.ws.path("folder.o")))

    def test_a_wildcard_never_brings_in_an_option_or_a_pipe(self):
        # A folder "-Bx.o" survives del *.o; as a bare word it would be gcc's
        # -B option. A pipe "stale.o" would keep the linker waiting forever.
        os.mkdir(self.ws.path("-Bx.o"))
        os.mkfifo(self.ws.path("stale.o"))
        run = self.ws.run(PROGRAM)
        linked = sorted(OBJECTS + ["./-Bx.o"], key=lambda n: n.lstrip("./").lower())
        self.assertEqual(run.calls, COMPILES + [
            ("gcc", ["-marm", "-mthumb-interwork", "-o", "main.elf"] + linked)])
        self.assertStageFailed(run, LINKING, b"gcc: ./-Bx.o: Is a directory", BAD_OBJECT)
        self.assertTrue(os.path.isdir(self.ws.path("-Bx.o")))

    def test_link_report_names_main_o_whichever_object_failed(self):
        run = self.ws.run(PROGRAM, fail=["link"])
        self.assertStageFailed(run, LINKING, b"gcc: " + FAILING, BAD_OBJECT)
        run = self.ws.run(PROGRAM, nooutput=["compile"])
        self.assertStageFailed(run, LINKING, b"gcc: *.o: No such file or directory", NO_OBJECT)

    def test_rom_conversion_reports(self):
        run = self.ws.run(PROGRAM, fail=["rom"])
        self.assertEqual(run.calls, COMPILES + [LINK, OBJCOPY])
        self.assertStageFailed(run, CONVERTING, b"objcopy: " + FAILING, BAD_ELF)
        run = self.ws.run(PROGRAM, nooutput=["link"])
        self.assertStageFailed(run, CONVERTING, b"objcopy: 'main.elf': No such file", NO_ELF)

    def test_assembly_failures_give_status_1(self):
        run = self.ws.run(PROGRAM, fail=["gbafix"])
        self.assertEqual(run.status, 1)
        self.assertEqual(run.calls, ALL_CALLS)
        os.remove(self.ws.path("ee.dat"))
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.status, 1)
        self.assertFalse(os.path.exists(self.ws.path("tvq.gba")))
        self.assertFalse(os.path.exists(self.ws.path("main.gba")))
        self.assertEqual(run.lines[-2:], [PROMPT, b""])


if __name__ == "__main__":
    unittest.main()
