#!/usr/bin/env python3
"""Drive C's make runs an old makefile's recipes as the old kit's make did,
through the command interpreter, and a POSIX makefile's through the shell.

Usage: old_make_test.py, with ERA_KIT (drive C's devkitadv) and ERA_FIXTURES
in the environment. No command line goes through a shell of ours.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

KIT = os.environ.get("ERA_KIT", "")
FIXTURES = os.environ.get("ERA_FIXTURES", "")


def make(folder, *args):
    return subprocess.run([os.path.join(KIT, "bin", "make"), *args], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as handle:
        handle.write(text)


class OldMake(unittest.TestCase):
    def setUp(self):
        if not os.path.isfile(os.path.join(KIT, "bin", "make")):
            self.fail("ERA_KIT does not lead to drive C's make: %r" % KIT)
        self._dir = tempfile.TemporaryDirectory(prefix="vornakit-oldmake-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def test_clean_removes_the_objects_and_build_deletes_with_del(self):
        project = os.path.join(self.dir, "game")
        shutil.copytree(os.path.join(FIXTURES, "oldmake"), project)
        os.makedirs(os.path.join(project, "obj"))
        for stale in ("main.o", "STALE.O", "old.o"):
            write(os.path.join(project, "obj", stale), "stale")
        write(os.path.join(project, "main.gba"), "old cartridge")
        result = make(project, "clean")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(os.listdir(os.path.join(project, "obj")), [])
        self.assertFalse(os.path.exists(os.path.join(project, "main.gba")))
        result = make(project)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(os.path.isfile(os.path.join(project, "obj", "main.o")))
        self.assertGreater(os.path.getsize(os.path.join(project, "main.gba")), 0xC0)
        # Its own "if exist main.elf del main.elf" ran in the interpreter.
        self.assertFalse(os.path.exists(os.path.join(project, "main.elf")))

    def test_a_posix_makefile_below_a_cmd_one_gets_the_shell_back(self):
        write(os.path.join(self.dir, "Makefile"), "all:\n\tdel nothing.o\n\t$(MAKE) -C sub\n")
        write(os.path.join(self.dir, "sub", "Makefile"),
              "all:\n\tfor f in a b; do echo $$f; done > out.txt\n")
        result = make(self.dir)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(os.path.join(self.dir, "sub", "out.txt")) as handle:
            self.assertEqual(handle.read().split(), ["a", "b"])

    def test_which_makefiles_run_through_the_command_interpreter(self):
        # (what the makefile holds before the probe line, run by cmd)
        rows = [
            ("\tdel nothing.o\n", True),
            ("\t@DEL nothing.o\n", True),
            ("\t-if exist x.o del x.o\n", True),
            ("\tcopy a.txt b.txt\n", True),
            ("\trm -f obj\\*.o\n", True),
            ("\techo ..\\src\\main.c\n", True),
            ("\techo C:\\devkitadv\\bin\n", True),
            ("SHELL = cmd.exe\n", True),
            ("\trm -f obj/*.o\n", False),
            ("\tprintf 'a\\nb\\n' > /dev/null\n", False),
            ("\techo \"a\\tb\"\n", False),
            ("\tfor f in a b; do echo $$f; done\n", False),
            ("\tcp a.txt b.txt\n", False),
            ("\tgcc -c main.c \\\n\t  -o main.o || true\n", False),
            ("SHELL := /bin/bash\n\t-del nothing.o\n", False),
        ]
        for lines, bycmd in rows:
            with self.subTest(lines=lines):
                folder = tempfile.mkdtemp(dir=self.dir)
                write(os.path.join(folder, "a.txt"), "a")
                setting = "".join(line + "\n" for line in lines.splitlines() if not line.startswith("\t"))
                recipe = "".join(line + "\n" for line in lines.splitlines() if line.startswith("\t"))
                # A line cmd and sh both run, that tells them apart.
                write(os.path.join(folder, "Makefile"),
                      setting + "all:\n" + recipe + "\techo %CD%>where.txt\n")
                result = make(folder)
                with open(os.path.join(folder, "where.txt")) as handle:
                    said = handle.read().strip()
                self.assertEqual(said != "%CD%", bycmd, result.stdout + result.stderr)

    def test_a_kit_named_by_its_windows_folder_is_drive_cs(self):
        # (the makefile's lines that name the kit, what make is given)
        source = "int main(void) { for (;;); }\n"
        rows = [
            ("CC = c:/devkitadv/bin/gcc\n", [], True),
            ("CC = C:\\devkitadv\\bin\\gcc -O2\n", [], True),
            ("DEVKIT = C:\\Development\\GBA\\DevKitAdv-r5\nCC = $(DEVKIT)/bin/gcc\n", [], True),
            ("export CMPDIR := d:/gba/devkitadv/bin\nCC = $(CMPDIR)/gcc\n", [], True),
            # The command line's own wins, as make's does.
            ("DEVKIT = C:/devkitadv\nCC = $(DEVKIT)/bin/gcc\n", ["DEVKIT=/nowhere"], False),
            # Another folder on a drive is not the kit.
            ("CC = c:/gcc/bin/gcc\n", [], False),
        ]
        for lines, args, builds in rows:
            with self.subTest(lines=lines, args=args):
                folder = tempfile.mkdtemp(dir=self.dir)
                write(os.path.join(folder, "main.c"), source)
                write(os.path.join(folder, "Makefile"),
                      lines + "main.o: main.c\n\t$(CC) -c main.c -o main.o\n")
                result = make(folder, *args)
                self.assertEqual(os.path.isfile(os.path.join(folder, "main.o")), builds,
                                 result.stdout + result.stderr)
                self.assertEqual(result.returncode == 0, builds, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
