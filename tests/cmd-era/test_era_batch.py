"""A project of the later homebrew years (project/): its make.bat compiles
with a `for %%f in (src\\entity\\*.c) do ( gcc ... %%~nf.c ... )` loop per
folder of src\\*\\*.c, names objects by %%~nf, and counts on the kit being on
PATH already. Started as its README said (`call make.bat`, or `make` typed
beside it), it must build a cartridge that boots with every source in it."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CMD = os.environ.get("VORNAKIT_CMD", "")
BOOT = os.environ.get("VORNAKIT_RECORD_BOOT", "")
# 0x1000 from main.c, 0x200 player.c, 0x30 enemy.c, 0x4 palette.c: a source
# missing from the link changes the value and the colour.
VALUE = 0x1234
SOURCES = {"main": "main.c", "player": r"entity\player.c", "enemy": r"entity\enemy.c",
           "palette": r"gfx\palette.c"}


@unittest.skipUnless(CMD and BOOT, "VORNAKIT_CMD or VORNAKIT_RECORD_BOOT is not set")
class LaterProject(unittest.TestCase):
    def build(self, *line):
        folder = tempfile.mkdtemp(prefix="vornakit-era-batch-")
        self.addCleanup(shutil.rmtree, folder, True)
        project = os.path.join(folder, "Tide Game")
        shutil.copytree(os.path.join(HERE, "project"), project)
        with open(os.path.join(project, "make.bat"), "rb") as f:
            self.assertIn(b"\r\n", f.read(), "make.bat must keep its CR LF line ends")
        env = {k: v for k, v in os.environ.items() if not k.startswith("VORNAKIT_DRIVE_")}
        env["NO_COLOR"] = "1"
        run = subprocess.run([CMD, "/c", *line], cwd=project, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=600)
        return project, run

    def check(self, project, run):
        out, err = run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace")
        # Nothing refused, no program missing, no compiler complaint.
        self.assertEqual(err, "", out)
        self.assertEqual(run.returncode, 0, out)
        lines = out.splitlines()
        compiled = sorted(line for line in lines if line.startswith("Compiling "))
        self.assertEqual(compiled, sorted("Compiling " + name for name in SOURCES.values()), out)
        self.assertEqual(lines[-2:], ["Linking tide.elf", "Done: tide.gba"], out)
        for name in SOURCES:
            self.assertTrue(os.path.isfile(os.path.join(project, "build", name + ".o")), name)
        rom = os.path.join(project, "tide.gba")
        self.assertTrue(os.path.isfile(rom), out)
        boot = subprocess.run([BOOT, rom, hex(VALUE), hex(VALUE & 0x7FFF)], capture_output=True,
                              timeout=120)
        self.assertEqual(boot.returncode, 0, boot.stdout.decode() + boot.stderr.decode())

    def test_call_make_bat(self):
        self.check(*self.build("call", "make.bat"))

    def test_make_typed_beside_make_bat(self):
        # cmd looks in the current folder before PATH: make.bat, not the kit's make.
        self.check(*self.build("make"))


if __name__ == "__main__":
    unittest.main()
