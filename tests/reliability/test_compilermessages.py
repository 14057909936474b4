"""Drive C's compiler writes plain text, as the old kit's did: on a
terminal its messages take the colour the compile stage set, not gcc's own,
with or without the compile memo."""
import os
import re
import unittest

import harness
from test_interrupt import Terminal

KIT = os.path.join(os.environ.get("VORNAKIT_BIN", ""), os.pardir, "lib", "vornakit", "drive_c")
GCC = os.path.join(KIT, "devkitadv", "bin", "gcc")
# gcc's own colouring: an SGR with bold (01;) and the erase-to-end-of-line it pairs with it.
GCC_COLOURS = re.compile(rb"\x1b\[01;|\x1b\[K|\x1b\[m")


@unittest.skipUnless(os.access(GCC, os.X_OK), "drive C's toolchain is not built")
class CompilerMessages(harness.TestCase):
    def test_an_error_shows_in_the_stage_colour_only(self):
        for memo in ("1", "0"):
            with self.subTest(VORNAKIT_CCACHE=memo):
                ws = self.fresh()
                ws.archive_project()
                harness.write(os.path.join(ws.project, "main.c"),
                              "int main(void) { return undeclared_here; }\n")
                term = Terminal()
                self.addCleanup(term.close)
                child = term.start(ws, VORNAKIT_DRIVE_C=os.path.abspath(KIT),
                                   VORNAKIT_CCACHE=memo, CCACHE_DIR=os.path.join(ws.root, "cache"),
                                   TERM="xterm-256color")
                self.addCleanup(lambda c=child: c.poll() is None and c.kill())
                term.read_until(harness.FINAL_PROMPT, child)
                term.wait_raw()
                os.write(term.master, b"q")
                term.drain(child)
                self.assertEqual(child.returncode, 1, term.seen[-400:])
                self.assertIn(b"undeclared_here", term.seen)
                self.assertIsNone(GCC_COLOURS.search(term.seen),
                                  "gcc coloured its own messages: %r" % term.seen[-600:])
                # The program's colours are still there: the stage's shows.
                before = term.seen[:term.seen.index(b"undeclared_here")]
                self.assertRegex(before, rb"\x1b\[0;9[0-7];4[0-7]m")


if __name__ == "__main__":
    unittest.main()
