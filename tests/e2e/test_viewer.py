# SPDX-License-Identifier: MIT
"""What a user sees paging through help files in a real terminal."""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

import ansi
from harness import BINARY, TerminalTest, Tmux, numbered, records, require_tools
from ptys import run_on_pty

STATUS_HELP = "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT"


class Paging(TerminalTest):
    def test_forward_back_and_escape(self):
        self.write_file("help.hlp", numbered(100))
        pane = self.run_viewer("help.hlp", "20")
        screen = pane.wait_for_text("RECORD 0000020")
        self.assertEqual(screen[0][:35], "TOMEPEEK Screen: 1    Line: 20     ")
        self.assertEqual(screen[0][35:79], STATUS_HELP)
        self.assertEqual(screen[1][:14], "RECORD 0000001")
        pane.keys("Space")
        screen = pane.wait_for_text("RECORD 0000040")
        self.assertEqual(screen[1][:14], "RECORD 0000021")
        self.assertEqual(screen[0][16:31], " 2    Line: 40 ")
        pane.keys("PPage")
        screen = pane.wait_for(lambda s: s[1].startswith("RECORD 0000001"), what="page 1 again")
        self.assertEqual(screen[0][16:31], " 1    Line: 20 ")
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)
        self.assert_terminal_restored()
        visible, row, column = pane.cursor()
        self.assertTrue(visible)
        self.assertEqual((row, column), (24, 1), "row 24 is blank, so the prompt goes there")
        screen = pane.screen()
        self.assertEqual(screen[1][:14], "RECORD 0000001", "the last page stays")

    def test_a_full_page_keeps_its_last_record_off_the_prompt_line(self):
        self.write_file("help.hlp", numbered(100))
        pane = self.run_viewer("help.hlp", "23")
        pane.wait_for_text("RECORD 0000023")
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)
        self.assertEqual(pane.cursor(), (True, 25, 1))
        self.assertEqual(pane.screen()[23][:14], "RECORD 0000023")

    def test_the_prompt_gets_a_row_of_its_own_in_every_window(self):
        # After Esc the cursor goes to row 24, or the window's last row if it
        # has fewer; when that row shows a record, the line is ended once.
        self.write_file("help.hlp", numbered(100))
        cases = [(60, 20, length, (20, 1)) for length in (19, 20, 21, 22)]
        cases += [(80, 24, 23, (24, 1)), (80, 24, 20, (24, 1)), (60, 20, 10, (20, 1)),
                  (80, 30, 23, (25, 1))]
        for width, height, length, cursor in cases:
            with self.subTest(size=f"{width}x{height}", page=length):
                self.forget_run()
                pane = self.run_viewer("help.hlp", str(length), width=width, height=height)
                pane.wait_for_text("RECORD 0000001")
                pane.keys("Escape")
                self.assertEqual(self.status(), 0)
                _, row, column = pane.cursor()
                self.assertEqual((row, column), cursor)
                screen = pane.screen()
                self.assertEqual(screen[row - 1].strip(), "", "the prompt's row is free")
                last = min(length, height - 1, 23)
                self.assertIn(f"RECORD {last:07d}", "".join(screen), "the last record still shows")
                pane.close()

    def test_ctrl_c_is_an_ordinary_key(self):
        self.write_file("help.hlp", numbered(100))
        pane = self.run_viewer("HELP.HLP", "10")
        pane.wait_for_text("RECORD 0000010")
        pane.keys("C-c")
        pane.wait_for_text("RECORD 0000020")
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)

    def test_the_key_after_the_page_that_met_the_end_leaves(self):
        self.write_file("help.hlp", numbered(45))
        pane = self.run_viewer("help.hlp", "20")
        pane.wait_for_text("RECORD 0000020")
        pane.keys("Enter")
        pane.wait_for_text("RECORD 0000040")
        pane.keys("Down")
        screen = pane.wait_for_text("RECORD 0000045")
        self.assertEqual(screen[0][27:31], " 60 ")
        self.assertEqual(screen[6].strip(), "", "records past the end show blank")
        pane.keys("a")
        self.assertEqual(self.status(), 0)
        self.assert_terminal_restored()


class Errors(TerminalTest):
    def test_usage_and_error_lines(self):
        cases = [((), None), (("missing.hlp", "20"), "ERROR: No file by that name found."),
                 (("help.hlp",), "ERROR: Need valid page length.")]
        self.write_file("help.hlp", numbered(5))
        for args, line in cases:
            with self.subTest(args=args):
                self.forget_run()
                pane = self.run_viewer(*args)
                self.assertEqual(self.status(), 2)
                screen = pane.screen()
                top = 0 if line is None else 1
                if line is not None:
                    self.assertEqual(screen[0].rstrip(), line)
                self.assertEqual(screen[top + 1].rstrip(),
                                 "TOMEPEEK is an utility to read random access help screen files")
                self.assertEqual(screen[top + 8].rstrip(),
                                 "NOTE: The program reads a random file of record length 80.")
                self.assert_terminal_restored()
                pane.close()

    def test_run_time_error_on_the_terminal_waits_for_a_key(self):
        self.write_file("help.hlp", numbered(5))
        pane = self.run_viewer("help.hlp", "1E39")
        screen = pane.wait_for_text("Hit any key to return to system")
        self.assertEqual(screen[0].strip(), "")
        self.assertRegex(screen[1].rstrip(), r"^Overflow in module TOMEPEEK at address [0-9A-F]{4}:[0-9A-F]{4}$")
        self.assertEqual(screen[2].strip(), "")
        self.assertEqual(screen[3].rstrip(), "Hit any key to return to system")
        time.sleep(0.7)
        pane.keys("x")
        self.assertEqual(self.status(), 1)
        self.assert_terminal_restored()

    def test_run_time_error_with_output_redirected_does_not_wait(self):
        self.write_file("help.hlp", numbered(5))
        self.run_viewer("help.hlp", "1E39", redirect="> report.txt")
        self.assertEqual(self.status(), 1)
        with open(os.path.join(self.workdir, "report.txt"), "rb") as f:
            report = f.read()
        self.assertRegex(report, rb"^\r\nOverflow in module TOMEPEEK at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$")
        self.assert_terminal_restored()


class StandardOptions(unittest.TestCase):
    """Exactly `--help` or `--version` answers on standard output, on a
    terminal or not, and leaves the terminal alone; any other command line
    is read as a help file's name and page length, as it always was."""

    USAGE = (b"\n"
             b"TOMEPEEK is an utility to read random access help screen files\n"
             b"made by the TOMEMILL program. (c) TOMEPEEK developers\n"
             b" \n"
             b"Syntax: TOMEPEEK  [d:]helpfile.ext  pagelength\n"
             b" where  helpfile.ext =  full helpfile name  [drive optional] \n"
             b"        pagelength   =  number of lines per page (between 1 and 23\n"
             b"\n"
             b"NOTE: The program reads a random file of record length 80.\n")

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="tomepeek-options-")
        self.addCleanup(shutil.rmtree, self.workdir, True)
        self.env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8"}

    def run_headless(self, *args):
        return subprocess.run([BINARY, *args], cwd=self.workdir, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              start_new_session=True, timeout=10)

    def test_help_and_version(self):
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../..")
        with open(os.path.join(source, "CMakeLists.txt")) as f:
            project = re.search(r"project\(tomepeek VERSION (\S+)", f.read()).group(1)
        version = f"tomepeek {project}\n".encode()
        for option, text in (("--help", self.USAGE), ("--version", version)):
            with self.subTest(option=option, terminal=False):
                result = self.run_headless(option)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, text, b""))
            with self.subTest(option=option, terminal=True):
                code, output, before, after = run_on_pty([option], [], self.workdir, self.env)
                self.assertEqual((code, output), (0, text.replace(b"\n", b"\r\n")))
                self.assertEqual(after, before)

    def test_other_command_lines_are_read_as_before(self):
        need_length = b"ERROR: Need valid page length."
        no_file = b"ERROR: No file by that name found."
        for args, line in ((["--HELP"], need_length), (["-h"], need_length),
                           (["--version", "--help"], need_length), (["--help", "20"], no_file),
                           (["--help "], need_length), (["help.hlp"], need_length)):
            with self.subTest(args=args):
                result = self.run_headless(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(line, result.stdout)
                self.assertIn(b"Syntax: TOMEPEEK", result.stdout)


class Looks(TerminalTest):
    def test_status_line_colours_in_each_colour_form(self):
        # The PC's colours, compared by what they show, in the form the
        # environment tells the terminal can show: the name bright white on
        # light grey, the labels black on light grey, records light grey on
        # black. Without colour, reverse video and bold stand in.
        self.write_file("help.hlp", numbered(30))
        self.write_file("direct.ti", b"tomepeek-rgb|declares direct colour,\n"
                                     b"\tRGB, colors#256, use=xterm-256color,\n")
        terminfo = os.path.join(self.workdir, "terminfo")
        subprocess.run(["tic", "-x", "-o", terminfo, os.path.join(self.workdir, "direct.ti")],
                       check=True, capture_output=True)
        cases = [("tmux-256color", "", "", "indexed"), ("xterm-256color", "truecolor", "", "direct"),
                 ("xterm-256color", "24bit", "", "direct"), ("tomepeek-rgb", "", "", "direct"),
                 # GNU screen passes on the COLORTERM of the terminal outside it.
                 ("xterm-256color", "truecolor", "4242.pts-1.host", "indexed"),
                 ("xterm", "", "", "sixteen"), ("vt100", "", "", None)]
        for term, colour_term, sty, form in cases:
            with self.subTest(term=term, COLORTERM=colour_term, STY=sty):
                self.forget_run()
                pane = self.run_viewer("help.hlp", "23", env={
                    "TERM": term, "COLORTERM": colour_term, "STY": sty, "TERMINFO": terminfo})
                pane.wait_for_text("RECORD 0000023")
                status = ansi.styled_row(pane.styled_row(1))
                record = ansi.styled_row(pane.styled_row(2))
                self.assertEqual("".join(c for c, _ in status[:8]), "TOMEPEEK")
                name, label, text = status[0][1], status[9][1], record[0][1]
                if form is None:
                    self.assertEqual(name, (None, None, True, True, False))
                    self.assertEqual(label, (None, None, False, True, False))
                    self.assertEqual(text, ansi.PLAIN)
                else:
                    for look, colours in ((name, (15, 7)), (label, (0, 7)), (text, (7, 0))):
                        foreground, background, bold, reverse, _ = look
                        self.assertEqual((foreground[0], background[0]), (form, form), look)
                        self.assertEqual((ansi.pc_colour(foreground[1]), ansi.pc_colour(background[1])),
                                         colours, look)
                        self.assertFalse(bold or reverse, "bright is a colour, never bold")
                pane.keys("Escape")
                self.assertEqual(self.status(), 0)
                pane.close()

    def test_blank_cells_are_black_inside_gnu_screen(self):
        # GNU screen erases in the default colours, whatever its TERM says;
        # tmux erases in the current background, so it may be left to erase.
        self.write_file("help.hlp", numbered(30))
        base = {"PATH": "/usr/bin:/bin", "HOME": self.workdir, "LANG": "C.UTF-8",
                "LC_ALL": "C.UTF-8"}
        sizes = {}
        for where, extra, bce in (
                ("GNU screen", {"TERM": "xterm-256color", "STY": "4242.pts-1.host"}, False),
                ("GNU screen inside tmux", {"TERM": "screen-256color", "STY": "4242.pts-1.host",
                                            "TMUX": "/tmp/tmux-0/default,1,0"}, False),
                ("tmux", {"TERM": "tmux-256color", "TMUX": "/tmp/tmux-0/default,1,0"}, True)):
            with self.subTest(where):
                code, output, _, _ = run_on_pty(["help.hlp", "20"], [b"\x1b"], self.workdir,
                                                {**base, **extra})
                self.assertEqual(code, 0)
                screen = ansi.Screen(erases_in_background=bce).feed(output)
                default = sum(look[1] is None for row in screen.looks for look in row)
                self.assertEqual(default, 0, "cells in the terminal's default background")
                sizes[where] = len(output)
        if len(sizes) == 3:
            self.assertLess(sizes["tmux"], sizes["GNU screen"], "tmux is left to erase")

    def test_blank_cells_are_black_in_real_gnu_screen(self):
        require_tools(["screen"], "scripts/install-deps.sh installs GNU screen")
        # Its `term` names an entry with bce, which it does not do itself.
        self.write_file("help.hlp", numbered(30))
        self.write_file("screenrc", b"startup_message off\nautodetach off\nterm xterm-256color\n")
        sockets = os.path.join(self.workdir, "sockets")
        os.mkdir(sockets, 0o700)
        viewer = f"{shlex.quote(BINARY)} help.hlp 20; echo $? > status"
        command = f"unset TMUX; exec screen -c screenrc sh -c {shlex.quote(viewer)}"
        pane = Tmux(self.workdir).start(command, {"SCREENDIR": sockets, "COLORTERM": "truecolor"})
        self.panes.append(pane)
        pane.wait_for_text("RECORD 0000020")
        captured = pane.tmux("capture-pane", "-p", "-e", "-N").stdout.split("\n")[:25]
        # capture-pane carries colours from row to row.
        screen = ansi.Screen(25, 80)
        for row, text in enumerate(captured, start=1):
            screen.row, screen.column = row, 1
            screen.feed(text.encode())
        default = sum(look[1] is None for row in screen.looks for look in row)
        self.assertEqual(default, 0, "cells in the terminal's default background")
        self.assertEqual(screen.looks[1][0][1][0], "indexed", "no direct colour inside screen")
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)

    def test_escape_sequences_in_a_record_show_as_glyphs(self):
        hostile = b"\x1b]0;owned\x07\x1b[2J\x1b[31mRED\x9b1m\x01\x1b"
        self.write_file("evil.hlp", records(hostile, b"second"))
        pane = self.run_viewer("evil.hlp", "2")
        screen = pane.wait_for_text("second")
        row = screen[1]
        self.assertTrue(row.startswith("\u2190]0;owned\u2190[2J\u2190[31mRED\u00a21m\u263a\u2190"), row)
        self.assertEqual(screen[0][:8], "TOMEPEEK", "the screen was not cleared by the file")
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)


if __name__ == "__main__":
    unittest.main()
