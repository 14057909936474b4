"""Batch files of the DevKit Advance years, as their projects wrote them (CRLF
line ends), run by vornakit-cmd over the real drive C; each builds a small
game (batch/game.c) that is then booted in libmgba."""
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

import vornakit_harness as vh  # noqa: E402

BIN = os.environ.get("VORNAKIT_BIN_DIR", os.path.join(HERE, "..", "..", "build", "bin"))
BOOT = os.environ.get("VORNAKIT_RECORD_BOOT", "")
CMD = os.path.join(BIN, "vornakit-cmd")
STAMP = "-tTVQ_Advance -cTVQA -v1"  # the title the boot check expects


def game():
    with open(os.path.join(HERE, "batch", "game.c")) as f:
        return f.read()


def extra():
    with open(os.path.join(HERE, "batch", "extra.c")) as f:
        return f.read()


# Each case: files (path relative to the root: text), the folder the batch
# runs in, its arguments, the cartridge it must make and the value the game
# must report. Lines are written as the batch files of the time wrote them.
CASES = {
    "set path=kit;%path%, echo, pause, gbafix by its path": dict(
        files={"game/make.bat": f"""@echo off
set path=C:\\devkitadv\\bin;%path%
echo Compiling...
gcc -c -O2 -mthumb -mthumb-interwork -DGREETING=0x0111 main.c
gcc -mthumb-interwork -o main.elf main.o
objcopy -O binary main.elf main.gba
C:\\devkitadv\\tools\\gbafix main.gba {STAMP}
echo Done.
pause
""", "game/main.c": game()},
        folder="game", rom="main.gba", value=0x111,
        # pause ends its line as the programs' own pause does, in LF.
        shows=["Compiling...", "Done.", "Press any key to continue . . . \n"]),
    "path=D:, REM, ::, blank lines, %name%, quoted %CD%, if \"%errorlevel%\"": dict(
        files={"My Games/hello/make.bat": f"""@ECHO OFF
REM Builds helloworld
@REM with the kit on drive D

:: the name of the game
set name=helloworld
path=D:\\devkitadv\\bin
gcc -mthumb-interwork -DGREETING=0x0222 -o "%CD%\\%name%.elf" "%CD%\\%name%.c"
if "%errorlevel%"=="0" objcopy -O binary "%CD%\\%name%.elf" "%CD%\\%name%.gba"
gbafix %name%.gba {STAMP}
del %name%.elf
""", "My Games/hello/helloworld.c": game()},
        folder="My Games/hello", rom="helloworld.gba", value=0x222, gone=["helloworld.elf"]),
    "the kit inside the project, %CFLAGS%, wildcards from another folder, blocks, %1": dict(
        files={"work/game/make.bat": f"""@echo off
set name=%1
path=%CD%\\devkitadv\\bin
@set CFLAGS=-marm -mthumb-interwork -O1 -D __GBA__ -DGREETING=0x0333
IF EXIST "%CD%\\%name%.gba" (
    del "%CD%\\%name%.gba"
    echo Removed the old %name%.gba
)
gcc %CFLAGS% -c *.c ..\\..\\src\\*.c
gcc -mthumb-interwork -o %name%.elf *.o
if not exist %name%.elf (
    echo The link failed.
    exit /b 1
) else (
    echo.
    echo Linked %name%.elf
)
objcopy -O binary %name%.elf %name%.gba
gbafix %name%.gba {STAMP}
""", "work/game/main.c": game(), "work/game/tetris.gba": "stale", "src/extra.c": extra()},
        folder="work/game", args=["tetris"], rom="tetris.gba", value=0x1333,
        shows=["Removed the old tetris.gba", "", "Linked tetris.elf"]),
    "path=%PATH%;..., orgpath, call, goto, labels, cd, del *.o": dict(
        files={"project/make.bat": f"""@echo off
@set orgpath=%path%
path=%PATH%;C:\\gbadev\\tools\\devkitadv\\bin
call compile.bat main 0x0444
if errorlevel 1 goto fail
md gbarom
cd gbarom
gcc -mthumb-interwork -o game.elf ..\\main.o
objcopy -O binary game.elf game.gba
gbafix game.gba {STAMP}
del game.elf
cd ..
del *.o
@set path=%orgpath%
goto end
:fail
echo Build failed.
exit /b 1
:end
echo Built gbarom\\game.gba with path %path%
goto :eof
echo never
""", "project/compile.bat": """@echo off
gcc -c -O2 -mthumb -mthumb-interwork -DGREETING=%2 %1.c
""", "project/main.c": game()},
        folder="project", rom="gbarom/game.gba", value=0x444, gone=["main.o", "gbarom/game.elf"],
        shows=["Built gbarom\\game.gba with path C:\\devkitadv\\bin;C:\\WINDOWS\\system32;C:\\WINDOWS"]),
    "the kit under a user's folder, Windows-only tools along the way": dict(
        files={"game/make.bat": f"""@echo off
set path=C:\\Users\\Name\\Desktop\\gbadevkit\\devkitadv\\bin;%path%
gfx2gba -fsrc -pgame.pal title.bmp
gcc -c -O2 -mthumb -mthumb-interwork -DGREETING=0x0555 main.c
gcc -mthumb-interwork -o main.elf main.o
objcopy -O binary main.elf main.gba
.\\aginject main.gba
gbafix main.gba {STAMP}
""", "game/main.c": game()},
        folder="game", rom="main.gba", value=0x555,
        errors=["'gfx2gba' is not recognized as an internal or external command,",
                "'.\\aginject' is not recognized as an internal or external command,"]),
}


class Project:
    def __init__(self, files):
        self.root = tempfile.mkdtemp(prefix="vornakit-batch-")
        for name, text in files.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                data = text.encode()
                f.write(data.replace(b"\n", b"\r\n") if name.endswith(".bat") else data)

    def run(self, folder, *args):
        env = dict(os.environ)
        # Drive C beside the program, as a user has it; no other drive.
        for name in ("VORNAKIT_DRIVE_C", "VORNAKIT_DRIVE_D"):
            env.pop(name, None)
        env["NO_COLOR"] = "1"
        return vh.run([CMD, *args], os.path.join(self.root, folder), env, timeout=300)

    def path(self, name):
        return os.path.join(self.root, name)


@unittest.skipUnless(BOOT, "VORNAKIT_RECORD_BOOT names no boot checker")
class BatchIdioms(unittest.TestCase):
    def test_each_idiom_builds_a_game_that_boots(self):
        for what, case in CASES.items():
            with self.subTest(what):
                project = Project(case["files"])
                self.addCleanup(shutil.rmtree, project.root, True)
                run = project.run(case["folder"], "make.bat", *case.get("args", []))
                out, err = run.stdout.decode(), run.stderr.decode()
                self.assertEqual(run.returncode, 0, out + err)
                # echo ends its lines in CR LF, as cmd does.
                lines = out.split("\r\n")
                for line in case.get("shows", []):
                    self.assertIn(line, lines, out)
                for line in case.get("errors", []):
                    self.assertIn(line, err.split("\n"), err)
                if "errors" not in case:
                    self.assertEqual(err, "")
                for name in case.get("gone", []):
                    self.assertFalse(os.path.exists(project.path(os.path.join(case["folder"], name))), name)
                rom = project.path(os.path.join(case["folder"], case["rom"]))
                self.assertTrue(os.path.isfile(rom), out + err)
                value = case["value"]
                boot = vh.run([BOOT, rom, hex(value), hex(value & 0x7FFF)], None, timeout=120)
                self.assertEqual(boot.returncode, 0, boot.stdout.decode() + boot.stderr.decode())


class BatchErrors(unittest.TestCase):
    def test_compile_error_takes_if_errorlevel_goto_fail(self):
        project = Project({"make.bat": """@echo off
set path=C:\\devkitadv\\bin;%path%
gcc -c -O2 main.c
if errorlevel 1 goto fail
echo never
goto :eof
:fail
echo Compile failed.
exit /b 3
""", "main.c": "int main(void) { return oops; }\n"})
        self.addCleanup(shutil.rmtree, project.root, True)
        run = project.run(".", "make.bat")
        out, err = run.stdout.decode(), run.stderr.decode()
        self.assertEqual(run.returncode, 3, out + err)
        self.assertEqual(out, "Compile failed.\r\n")
        self.assertIn("oops", err)  # the compiler's own message reaches the user
        self.assertFalse(os.path.exists(project.path("main.o")))

    def test_unknown_program_is_cmds_message_and_the_batch_goes_on(self):
        project = Project({"make.bat": "@echo off\nfrobnicate main.c\necho %errorlevel%\n"})
        self.addCleanup(shutil.rmtree, project.root, True)
        run = project.run(".", "make.bat")
        self.assertEqual(run.stderr, b"'frobnicate' is not recognized as an internal or external command,\n"
                                     b"operable program or batch file.\n")
        self.assertEqual(run.stdout, b"9009\r\n")
        # errorlevel 9009 leaves vornakit-cmd as a POSIX shell's "not found".
        self.assertEqual(run.returncode, 127)

    def test_exit_b_gives_its_status_and_refusals_name_the_line(self):
        # mklink is a command of cmd that batch mode still lacks.
        project = Project({"make.bat": "@echo off\nmklink a b\nexit /b 5\necho never\n"})
        self.addCleanup(shutil.rmtree, project.root, True)
        run = project.run(".", "make.bat")
        self.assertEqual(run.returncode, 5)
        self.assertEqual(run.stdout, b"")
        self.assertIn(b"vornakit-cmd: make.bat:2: 'mklink' is not supported here: mklink a b", run.stderr)

    def test_missing_batch_file_is_named(self):
        project = Project({})
        self.addCleanup(shutil.rmtree, project.root, True)
        run = project.run(".", "nothere.bat")
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"vornakit-cmd: cannot read the batch file: nothere.bat", run.stderr)

    def test_one_line_with_c(self):
        project = Project({"main.c": ""})
        self.addCleanup(shutil.rmtree, project.root, True)
        run = project.run(".", "/c", "if exist MAIN.C (echo yes) else (echo no)")
        self.assertEqual((run.returncode, run.stdout), (0, b"yes\r\n"))

    def test_cmd_runs_a_second_interpreter_as_cmd_does(self):
        # (the batch's lines, what it must print)
        cases = [
            ("cmd /c \"echo one & echo two\"\n", b"one \ntwo\n"),
            ("echo @echo sub>s.bat\ncmd /q /c s.bat\necho back\n", b"sub\nback\n"),
            ("path C:\\tools\nset v=kept\ncmd /c path\ncmd /c echo %v%\n",
             b"PATH=C:\\tools\nkept\n"),
            ("cmd /c exit 3\necho %errorlevel%\ncmd /c nosuch 2>nul\necho %errorlevel%\n", b"3\n9009\n"),
            ("cmd /c set v=inner\necho [%v%]\n", b"[]\n"),
        ]
        for lines, shown in cases:
            with self.subTest(lines):
                project = Project({"make.bat": "@echo off\n" + lines})
                self.addCleanup(shutil.rmtree, project.root, True)
                run = project.run(".", "make.bat")
                self.assertEqual(run.stdout.replace(b"\r", b""), shown, run.stderr)

    def test_cmd_c_calling_itself_ends_with_a_message(self):
        project = Project({"make.bat": "@echo off\ncmd /c make.bat\n"})
        self.addCleanup(shutil.rmtree, project.root, True)
        run = project.run(".", "make.bat")
        self.assertIn(b"nested too deeply", run.stderr)
        self.assertNotEqual(run.returncode, 0)

    def test_cmd_c_glued_runs_a_batch_with_echo_on(self):
        project = Project({"make.bat": "@echo off\necho echo shown>t.bat\ncmd /ct.bat\n"})
        self.addCleanup(shutil.rmtree, project.root, True)
        run = project.run(".", "make.bat")
        self.assertTrue(run.stdout.endswith(b">echo shown \r\nshown\r\n"), run.stdout + run.stderr)

    def test_c_keeps_or_drops_the_outer_quotes_by_cmds_rule(self):
        project = Project({})
        self.addCleanup(shutil.rmtree, project.root, True)
        for line, shown in [('"echo a" & echo b', b"a \r\nb\r\n"),
                            ('"echo x"y', b"xy\r\n"),
                            ('echo "x"', b'"x"\r\n')]:
            with self.subTest(line):
                run = project.run(".", "/c", line)
                self.assertEqual(run.stdout, shown, run.stderr)


class BatchTerminal(unittest.TestCase):
    def test_pause_waits_for_one_key_on_a_terminal(self):
        project = Project({"make.bat": "@echo off\necho before\npause\necho after\n"})
        self.addCleanup(shutil.rmtree, project.root, True)
        def waits(output):
            self.assertNotIn(b"after", output)  # it waits
        status, output, _ = vh.run_on_terminal([CMD, "make.bat"], project.root, dict(os.environ),
                                               on_pause=waits)
        self.assertEqual(status, 0)
        self.assertEqual(output, b"before\nPress any key to continue . . . \nafter\n")


if __name__ == "__main__":
    unittest.main()
