"""A second, independent terminal: xterm.js reads the program's exact output
bytes, and what it shows must be what tmux shows, cell by cell and cursor,
along the main paths and in every colour form the program may choose."""
import os
import shutil
import time
import unittest

import screens
from harness import TerminalTest, Tmux, numbered
from test_hostile import hostile_file

# Each asks the program for another colour form: direct colour, the
# 256-colour cube, sixteen colours, eight with bold for bright, none; the
# last for glyphs without UTF-8.
TERMINALS = [
    {"TERM": "tmux-256color", "COLORTERM": "truecolor"},
    {"TERM": "tmux-256color", "COLORTERM": ""},
    {"TERM": "screen-16color", "COLORTERM": ""},
    {"TERM": "screen", "COLORTERM": ""},
    {"TERM": "vt100", "COLORTERM": ""},
    {"TERM": "tmux-256color", "COLORTERM": "", "LANG": "C", "LC_ALL": "C"},
]


def setUpModule():
    # Run by hand without xterm.js, the test steps aside; under ctest, which
    # installs it first, it must be there.
    modules = screens.xterm_modules()
    if modules and shutil.which("node") and os.path.isdir(os.path.join(modules, "@xterm", "headless")):
        return
    if os.environ.get("TOMEPEEK_XTERM_MODULES"):
        raise RuntimeError(f"node or xterm.js in {modules} is missing: scripts/install-deps.sh installs "
                           "node, ctest's e2e.xterm_install xterm.js")
    raise unittest.SkipTest("xterm.js is not installed: bash scripts/test.sh installs it "
                            "(or run npm ci in tests/xterm)")


class SameScreen(TerminalTest):
    def start(self, *args, terminal):
        self.forget_run()
        self.record = os.path.join(self.workdir, "output.bin")
        return self.run_viewer(*args, env=terminal, record=self.record)

    def assert_same_screen(self, pane, timeout=10.0):
        """tmux and xterm.js agree on the bytes written so far. The program
        waits for a key or has ended; tmux may still be taking in the last
        bytes, so its reading is asked again until the deadline."""
        deadline = time.monotonic() + timeout
        while True:
            written = os.path.getsize(self.record)
            xterm = screens.xterm_reading(self.record)
            tmux = screens.tmux_reading(pane)
            settled = os.path.getsize(self.record) == written
            if settled and tmux.cells == xterm.cells and tmux.cursor == xterm.cursor:
                return
            if time.monotonic() > deadline:
                break
        self.assertEqual(tmux.cursor, xterm.cursor, "cursor (visible, row, column from 0): tmux, xterm.js")
        self.fail("tmux and xterm.js disagree:\n" + screens.difference(tmux, xterm, "tmux", "xterm.js"))

    def test_the_judges_see_an_erased_background(self):
        # capture-pane shows nothing after the x, yet the erase painted the
        # rest of the row green; the judges must see it, and see red as red.
        shown = b"\x1b[?25l\x1b[44m\x1b[2J\x1b[2;5Hx\x1b[42m\x1b[K"
        self.record = self.write_file("shown.bin", shown)
        other = self.write_file("other.bin", shown.replace(b"42m", b"41m"))
        pane = Tmux(self.workdir).start("cat shown.bin; sleep 60")
        self.panes.append(pane)
        self.assert_same_screen(pane)
        tmux = screens.tmux_reading(pane)
        self.assertEqual(tmux.cells[1][79][2], (0x00, 0xAA, 0x00))
        self.assertNotEqual(tmux.cells, screens.xterm_reading(other).cells)

    def test_paging_to_the_end(self):
        self.write_file("help.hlp", numbered(45))
        for terminal in TERMINALS:
            with self.subTest(**terminal):
                pane = self.start("help.hlp", "20", terminal=terminal)
                pane.wait_for_text("RECORD 0000020")
                self.assert_same_screen(pane)
                pane.keys("Space")
                pane.wait_for_text("RECORD 0000040")
                self.assert_same_screen(pane)
                pane.keys("PPage")
                pane.wait_for(lambda s: s[1].startswith("RECORD 0000001"), what="page 1 again")
                self.assert_same_screen(pane)
                pane.keys("Space")
                pane.wait_for_text("RECORD 0000040")
                pane.keys("Space")
                pane.wait_for_text("RECORD 0000045")
                self.assert_same_screen(pane)
                pane.keys("Space")
                self.assertEqual(self.status(), 0)
                self.assert_same_screen(pane)
                pane.close()

    def test_escape_from_a_full_page(self):
        self.write_file("help.hlp", numbered(30))
        for terminal in TERMINALS:
            with self.subTest(**terminal):
                pane = self.start("help.hlp", "23", terminal=terminal)
                pane.wait_for_text("RECORD 0000023")
                pane.keys("Escape")
                self.assertEqual(self.status(), 0)
                self.assert_same_screen(pane)
                pane.close()

    def test_usage_text(self):
        for terminal in TERMINALS:
            with self.subTest(**terminal):
                pane = self.start(terminal=terminal)
                self.assertEqual(self.status(), 2)
                self.assert_same_screen(pane)
                pane.close()

    def test_run_time_report(self):
        self.write_file("help.hlp", numbered(5))
        for terminal in TERMINALS:
            with self.subTest(**terminal):
                pane = self.start("help.hlp", "1E39", terminal=terminal)
                pane.wait_for_text("Hit any key to return to system")
                self.assert_same_screen(pane)
                self.press_until_ended(pane)
                self.assertEqual(self.status(), 1)
                self.assert_same_screen(pane)
                pane.close()

    def test_hostile_records(self):
        self.write_file("evil.hlp", hostile_file())
        for terminal in TERMINALS:
            with self.subTest(**terminal):
                pane = self.start("evil.hlp", "22", terminal=terminal)
                pane.wait_for_text("split title")
                self.assert_same_screen(pane)
                pane.keys("Escape")
                self.assertEqual(self.status(), 0)
                self.assert_same_screen(pane)
                pane.close()


if __name__ == "__main__":
    unittest.main()
