"""vornakit, the archive build, run end to end over the fixture toolchain."""
import os
import unittest

from harness import (BANNER, BAD_ELF, BAD_OBJECT, COMPILE_FAILED, COMPILED, COMPILING, CONVERTED,
                     CONVERTING, COPIED, FAILING, LINKED, LINKING, NO_ELF, NO_OBJECT, PROMPT,
                     ProgramTest, vh)

PROGRAM = "vornakit"
GBFS = ("gbfs", ["tvqgba.gbfs", "lz/a.lz", "lz/B.lz"])
COMPILE = ("gcc", ["-c", "-O3", "-ffast-math", "-mthumb", "-mthumb-interwork", "main.c"])
LINK = ("gcc", ["-marm", "-mthumb-interwork", "-o", "main.elf", "main.o"])
OBJCOPY = ("objcopy", ["-O", "binary", "main.elf", "main.gba"])
PADBIN = ("padbin", ["256", "main.gba"])
GBAFIX = ("gbafix", ["tvq.gba", "-tTVQ_Advance", "-cTVQA", "-v1"])
ALL_CALLS = [GBFS, COMPILE, LINK, OBJCOPY, PADBIN, GBAFIX]

SOURCES = {"main.c": b"int main(void) { return 0; }\n", "ee.dat": b"EEPROM_V124\0\0\0\0\0",
           "lz/a.lz": b"first\x00\x1a\r\n", "lz/B.lz": b"second"}
PROJECT_FILES = {"main.c", "ee.dat", "lz", "lz/a.lz", "lz/B.lz", "lz/tools", "lz/tools/gbfs",
                 "lz/tools/padbin"}


def expected_image(sources, folder="lz"):
    """What the fixture tools make: padded ROM, then archive, then ee.dat, stamped."""
    rom = vh.padded(vh.rom(vh.elf([vh.obj("main.c", sources["main.c"])])))
    archive = vh.gbfs([(folder + "/a.lz", sources["lz/a.lz"]), (folder + "/B.lz", sources["lz/B.lz"])])
    return vh.stamped(rom + archive + sources["ee.dat"]), rom + archive


class Success(ProgramTest):
    files = SOURCES

    def test_runs_every_tool_in_order_and_assembles_the_image(self):
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.calls, ALL_CALLS)
        image, main2 = expected_image(SOURCES)
        self.assertEqual(self.ws.read("tvq.gba"), image)
        self.assertEqual(self.ws.read("main2.gba"), main2)
        self.assertEqual(self.ws.listing(),
                         PROJECT_FILES | {"tvq.gba", "main2.gba", "tvqgba.gbfs"})

    def test_transcript_is_plain_text_in_step_order(self):
        run = self.ws.run(PROGRAM)
        # gbafix's own line is hidden by >nul; padbin's and copy's show.
        self.assertTranscript(run, BANNER + [
            b"gbfs: packed 2 files into tvqgba.gbfs",
            COMPILING, b"gcc: compiled main.c", COMPILED, b"",
            LINKING, b"gcc: linked main.elf", LINKED, b"",
            CONVERTING, b"objcopy: wrote main.gba", CONVERTED, b"",
            b"padbin: padded main.gba", COPIED, PROMPT])

    def test_second_run_cleans_up_what_the_first_left_and_nothing_else(self):
        self.ws.run(PROGRAM)
        keep = {"notes.txt": b"keep", "x.gbax": b"keep", "sub/old.o": b"keep", "old.o.bak": b"k"}
        for name, data in keep.items():
            self.ws.write(name, data)
        for name in ("OLD.GBA", "stale.o", "Stale.ELF", "game.sav", "main.o"):
            self.ws.write(name, b"stale")
        os.mkdir(self.ws.path("folder.o"))
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.calls, ALL_CALLS)
        self.assertEqual(self.ws.listing(),
                         PROJECT_FILES | {"tvq.gba", "main2.gba", "tvqgba.gbfs", "folder.o",
                                          "sub"} | set(keep))
        for name, data in keep.items():
            self.assertEqual(self.ws.read(name), data)

    def test_clean_up_complaints_go_to_standard_error(self):
        run = self.ws.run(PROGRAM)
        self.assertIn(b"Could Not Find", run.stderr)
        self.assertNotIn(b"Could Not Find", run.stdout)


class StageFailures(ProgramTest):
    files = SOURCES

    CASES = [
        # name, fail, nooutput, prepare, calls, heading, tool line, message, left behind
        ("compile fails", ["compile"], [], None, ALL_CALLS[:2], COMPILING, b"gcc: " + FAILING,
         COMPILE_FAILED, {"tvqgba.gbfs"}),
        ("link fails with main.o", ["link"], [], None, ALL_CALLS[:3], LINKING, b"gcc: " + FAILING,
         BAD_OBJECT, {"tvqgba.gbfs", "main.o"}),
        ("link fails without main.o", [], ["compile"], None, ALL_CALLS[:3], LINKING,
         b"gcc: main.o: No such file or directory", NO_OBJECT, {"tvqgba.gbfs"}),
        ("main.o is a folder", [], ["compile"], "main.o", ALL_CALLS[:3], LINKING,
         b"gcc: main.o: Is a directory", NO_OBJECT, {"tvqgba.gbfs", "main.o"}),
        ("rom fails with main.elf", ["rom"], [], None, ALL_CALLS[:4], CONVERTING,
         b"objcopy: " + FAILING, BAD_ELF, {"tvqgba.gbfs", "main.o", "main.elf"}),
        ("rom fails without main.elf", [], ["link"], None, ALL_CALLS[:4], CONVERTING,
         b"objcopy: 'main.elf': No such file", NO_ELF, {"tvqgba.gbfs", "main.o"}),
        ("main.elf is a folder", [], ["link"], "main.elf", ALL_CALLS[:4], CONVERTING,
         b"objcopy: 'main.elf': Is a directory", NO_ELF, {"tvqgba.gbfs", "main.o", "main.elf"}),
    ]

    def test_each_failed_stage_reports_pauses_and_stops(self):
        for name, fail, nooutput, folder, calls, heading, tool, message, left in self.CASES:
            with self.subTest(name):
                self.setUp()
                if folder:
                    os.mkdir(self.ws.path(folder))
                run = self.ws.run(PROGRAM, fail=fail, nooutput=nooutput)
                self.assertEqual(run.calls, calls)
                self.assertStageFailed(run, heading, tool, message)
                self.assertEqual(self.ws.listing(), PROJECT_FILES | left)

    def test_a_probe_that_is_a_pipe_counts_as_missing_and_never_blocks(self):
        # Opening a named pipe to read waits for a writer: the report would
        # hang with no message and no pause.
        for probe, nooutput, calls, heading, tool, message in [
                ("main.o", ["compile"], ALL_CALLS[:3], LINKING,
                 b"gcc: main.o: not a regular file", NO_OBJECT),
                ("main.elf", ["link"], ALL_CALLS[:4], CONVERTING,
                 b"objcopy: 'main.elf': not a regular file", NO_ELF)]:
            with self.subTest(probe):
                self.setUp()
                os.mkfifo(self.ws.path(probe))
                run = self.ws.run(PROGRAM, nooutput=nooutput)
                self.assertEqual(run.calls, calls)
                self.assertStageFailed(run, heading, tool, message)

    def test_missing_source_fails_the_compile_stage(self):
        os.remove(self.ws.path("main.c"))
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.calls, ALL_CALLS[:2])
        self.assertStageFailed(run, COMPILING, b"gcc: main.c: No such file or directory",
                               COMPILE_FAILED)


class AssemblyFailures(ProgramTest):
    """These do not stop the build; they only make the status 1."""
    files = SOURCES

    def test_a_failing_assembly_command_runs_on_and_ends_with_status_1(self):
        for step in ("gbfs", "padbin", "gbafix"):
            with self.subTest(step):
                self.setUp()
                run = self.ws.run(PROGRAM, fail=[step])
                self.assertEqual(run.status, 1)
                self.assertEqual(run.calls, ALL_CALLS)
                self.assertEqual(run.lines[-2:], [PROMPT, b""])
                self.assertFalse(os.path.exists(self.ws.path("main.gba")))

    def test_missing_ee_dat_leaves_no_image_and_status_1(self):
        os.remove(self.ws.path("ee.dat"))
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.status, 1)
        self.assertEqual(run.calls, ALL_CALLS)
        self.assertFalse(os.path.exists(self.ws.path("tvq.gba")))
        self.assertIn(b"ee.dat", run.stderr)

    def test_no_archive_made_means_no_main2_and_status_1(self):
        run = self.ws.run(PROGRAM, nooutput=["gbfs"])
        self.assertEqual(run.status, 1)
        self.assertFalse(os.path.exists(self.ws.path("main2.gba")))
        self.assertFalse(os.path.exists(self.ws.path("tvq.gba")))

    def test_no_data_files_hands_the_pattern_on_unchanged(self):
        os.remove(self.ws.path("lz/a.lz"))
        os.remove(self.ws.path("lz/B.lz"))
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.calls[0], ("gbfs", ["tvqgba.gbfs", "lz/*.lz"]))
        # gbfs finds no file of that name and fails: an assembly failure,
        # after which the build runs on to the end.
        self.assertIn(b"gbfs: cannot read lz/*.lz", run.stdout)
        self.assertEqual(run.status, 1, run.stderr)
        self.assertEqual(run.calls[1:], ALL_CALLS[1:])
        self.assertIn(CONVERTED, run.lines)
        self.assertEqual(run.lines[-2:], [PROMPT, b""])


class Spelling(ProgramTest):
    files = SOURCES

    def test_a_data_folder_spelt_in_capitals_is_packed(self):
        os.rename(self.ws.path("lz"), self.ws.path("LZ"))
        run = self.ws.run(PROGRAM)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.calls[0], ("gbfs", ["tvqgba.gbfs", "LZ/a.lz", "LZ/B.lz"]))
        self.assertEqual(self.ws.read("tvq.gba"), expected_image(SOURCES, "LZ")[0])

    def test_a_relative_drive_mapping_is_refused_by_name(self):
        # Relative, it would be the project's own reldrive/devkitadv/bin/gcc.
        for tool in ("devkitadv/bin/gcc", "devkitadv/bin/objcopy", "devkitadv/tools/gbafix"):
            os.makedirs(os.path.dirname(self.ws.path("reldrive/" + tool)), exist_ok=True)
            os.symlink(os.path.join(self.ws.drive_c, tool), self.ws.path("reldrive/" + tool))
        run = self.ws.run(PROGRAM, env={"VORNAKIT_DRIVE_C": "reldrive"})
        self.assertEqual([call[0] for call in run.calls], ["gbfs"])
        self.assertIn(b"VORNAKIT_DRIVE_C must be an absolute path", run.stderr)
        self.assertEqual(run.status, 1)
        self.assertEqual(run.lines[-4:], [COMPILING, COMPILE_FAILED, PROMPT, b""])


if __name__ == "__main__":
    unittest.main()
