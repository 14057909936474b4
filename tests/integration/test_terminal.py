"""Both programs in a terminal: colours around stages and reports, the pause."""
import os
import re
import termios
import unittest

from harness import BIN, ProgramTest, vh

BANNER = b"\x1b[0;93;43m"        # bright yellow on dark yellow
HEADING = b"\x1b[0;94;40m"       # bright blue on black
TOOL_OUTPUT = b"\x1b[0;91;40m"   # bright red on black
SUCCESS = b"\x1b[0;92;40m"       # bright green on black
DIAGNOSTIC = b"\x1b[0;96;40m"    # bright cyan on black
FAILURE_PAUSE = b"\x1b[0;95;40m"  # bright magenta on black
FINAL_PAUSE = b"\x1b[0;95;45m"   # bright magenta on dark magenta
RESET = b"\x1b[0m"               # the terminal's own colours, once we end
CLEAR = b"\x1b[H\x1b[2J\x1b[3J"
TITLE = b"\x1b]0;Vornakit Quendrix Game Boy Advance Edition\x07"
SGR = re.compile(rb"(\x1b\[[0-9;]*m)")


def run_in_terminal(workspace, program, fail=(), extra_env=None):
    """Runs the program on a new pseudo-terminal, answering each pause with a key.

    Returns (status, output with CR removed, terminal modes after the run)."""
    env = dict(os.environ, VORNAKIT_DRIVE_C=workspace.drive_c, FIXTURE_LOG=workspace.log,
               FIXTURE_FAIL=",".join(fail), FIXTURE_NOOUTPUT="", TERM="xterm")
    env.pop("NO_COLOR", None)
    env.update(extra_env or {})
    return vh.run_on_terminal([os.path.join(BIN, program)], workspace.project, env)


def coloured(output):
    """(colour, text written in it) pairs, in order."""
    parts = SGR.split(output)
    return [(parts[i], parts[i + 1]) for i in range(1, len(parts) - 1, 2)]


class Colours(ProgramTest):
    files = {"main.c": b"int main;\n", "ee.dat": b"EEPROM_V124", "lz/a.lz": b"a"}

    def test_successful_run_colours_each_step(self):
        status, output, modes = run_in_terminal(self.ws, "vornakit")
        self.assertEqual(status, 0, output)
        self.assertIn(TITLE, output)
        # The first clear comes before any colour: the console's own colours.
        self.assertLess(output.index(CLEAR), output.index(BANNER))
        steps = coloured(output)
        self.assertEqual([colour for colour, _ in steps], [
            BANNER, HEADING, TOOL_OUTPUT, SUCCESS, HEADING, TOOL_OUTPUT, SUCCESS,
            HEADING, TOOL_OUTPUT, SUCCESS, FINAL_PAUSE, FINAL_PAUSE, RESET])
        texts = [text for _, text in steps]
        self.assertTrue(texts[0].startswith(b"Vornakit, the Game Boy Advance build helper"))
        self.assertTrue(texts[0].endswith(b"\n\n\n\n\ngbfs: packed 1 files into tvqgba.gbfs\n"))
        self.assertEqual(texts[1:10], [
            b"Compiling source and data...\n", b"gcc: compiled main.c\n",
            b"No errors were found. In the process, object files were created.\n\n",
            b"Making an .elf file from the .o file...\n", b"gcc: linked main.elf\n",
            b"ELF Built! \x02\n\n",
            b"Making GBA ROM file from the .elf file...\n", b"objcopy: wrote main.gba\n",
            b"ROM Built! \x02\n\npadbin: padded main.gba\n        1 file(s) copied.\n"])
        self.assertEqual(texts[10], b"Press any key to continue . . . \n")
        # The last clear fills the screen in the final-pause colour, which
        # stays to the end; then the terminal gets its own colours back.
        self.assertEqual(texts[11], CLEAR)
        self.assertEqual(texts[12], b"")
        self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON)

    def test_failed_stage_shows_diagnostic_then_failure_pause(self):
        # A line on standard error, then the failure on standard output: both
        # in the tool's colour.
        status, output, modes = run_in_terminal(self.ws, "vornakit", fail=["link"],
                                                extra_env={"FIXTURE_WARNLINES": "1"})
        self.assertEqual(status, 1, output)
        steps = coloured(output)
        self.assertEqual(steps[-5:], [
            (HEADING, b"Making an .elf file from the .o file...\n"),
            (TOOL_OUTPUT, b"gcc: warning 1\ngcc: failing as asked\n"),
            (DIAGNOSTIC, b"There are problems with main.o. Please fix your source code.\n"),
            (FAILURE_PAUSE, b"Press any key to continue . . . \n"),
            (RESET, b"")])
        # The key was read raw: not echoed, and the terminal is back to normal.
        self.assertNotIn(b"k", output.split(b"Press any key")[-1])
        self.assertTrue(modes[3] & termios.ECHO and modes[3] & termios.ICANON)

    def test_multisource_shows_the_same_colours(self):
        for source in ("l1.c", "backgrounds.c", "music.c", "rotostuff.c", "sounds.c",
                       "allobjs.c"):
            self.ws.write(source, b"int x;\n")
        status, output, _ = run_in_terminal(self.ws, "vornakit-multisource")
        self.assertEqual(status, 0, output)
        self.assertIn(TITLE, output)
        self.assertEqual([colour for colour, _ in coloured(output)], [
            BANNER, HEADING, TOOL_OUTPUT, SUCCESS, HEADING, TOOL_OUTPUT, SUCCESS,
            HEADING, TOOL_OUTPUT, SUCCESS, FINAL_PAUSE, FINAL_PAUSE, RESET])

    def test_no_color_or_dumb_terminal_writes_no_colour(self):
        for env in ({"NO_COLOR": "1"}, {"TERM": "dumb"}):
            with self.subTest(env):
                status, output, _ = run_in_terminal(self.ws, "vornakit", extra_env=env)
                self.assertEqual(status, 0, output)
                self.assertEqual(SGR.findall(output), [])
                self.assertIn(b"ROM Built! \x02\n", output)
        # A dumb terminal takes no escape sequence at all, not even a clear.
        self.assertNotIn(b"\x1b", output)


if __name__ == "__main__":
    unittest.main()
