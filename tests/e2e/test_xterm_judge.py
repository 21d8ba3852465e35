# SPDX-License-Identifier: MIT
"""A second, independent terminal: xterm.js reads the program's exact output
bytes, and what it shows must be what tmux shows, cell by cell and cursor,
along the main paths and in every colour form the program may choose."""
import os
import shutil
import time
import unittest

import screens
from harness import TerminalTest, Tmux, hostile_file, numbered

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

    def judge_every_form(self, args, steps):
        """The program started with `args` in every colour form and taken
        through `steps`; the judges compare the screens after every step but
        a key. A step: ("text", text awaited), ("row", n, start of row n
        awaited), ("keys", key), ("exit", code), ("press until exit", code)."""
        for terminal in TERMINALS:
            with self.subTest(**terminal):
                pane = self.start(*args, terminal=terminal)
                for kind, *what in steps:
                    if kind == "keys":
                        pane.keys(*what)
                        continue
                    if kind == "text":
                        pane.wait_for_text(what[0])
                    elif kind == "row":
                        row, start = what
                        pane.wait_for(lambda s: s[row].startswith(start), what=start)
                    elif kind == "exit":
                        self.assertEqual(self.status(), what[0])
                    else:
                        self.press_until_ended(pane)
                        self.assertEqual(self.status(), what[0])
                    self.assert_same_screen(pane)
                pane.close()

    def test_paging_to_the_end(self):
        self.write_file("help.hlp", numbered(45))
        self.judge_every_form(["help.hlp", "20"], [
            ("text", "RECORD 0000020"),
            ("keys", "Space"), ("text", "RECORD 0000040"),
            ("keys", "PPage"), ("row", 1, "RECORD 0000001"),
            ("keys", "Space"), ("text", "RECORD 0000040"),
            ("keys", "Space"), ("text", "RECORD 0000045"),
            ("keys", "Space"), ("exit", 0)])

    def test_escape_from_a_full_page(self):
        self.write_file("help.hlp", numbered(30))
        self.judge_every_form(["help.hlp", "23"], [
            ("text", "RECORD 0000023"), ("keys", "Escape"), ("exit", 0)])

    def test_usage_text(self):
        self.judge_every_form([], [("exit", 2)])

    def test_run_time_report(self):
        self.write_file("help.hlp", numbered(5))
        self.judge_every_form(["help.hlp", "1E39"], [
            ("text", "Hit any key to return to system"), ("press until exit", 1)])

    def test_hostile_records(self):
        self.write_file("evil.hlp", hostile_file())
        self.judge_every_form(["evil.hlp", "22"], [
            ("text", "split title"), ("keys", "Escape"), ("exit", 0)])

if __name__ == "__main__":
    unittest.main()
