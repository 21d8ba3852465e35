"""What a user sees paging through help files in a real terminal."""
import os
import signal
import subprocess
import time
import unittest

from harness import TerminalTest, numbered, records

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
                for name in ("status", "stty.after"):
                    if os.path.exists(os.path.join(self.workdir, name)):
                        os.remove(os.path.join(self.workdir, name))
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


class Looks(TerminalTest):
    def test_status_line_colours(self):
        self.write_file("help.hlp", numbered(30))
        pane = self.run_viewer("help.hlp", "23")
        pane.wait_for_text("RECORD 0000023")
        styled = pane.styled_row(1)
        # Name bright white on light grey, the rest black on light grey, records grey on black.
        self.assertIn("TOMEPEEK", styled)
        self.assertRegex(styled, r"\x1b\[[0-9;]*97[;m]")
        self.assertRegex(styled, r"\x1b\[[0-9;]*47[;m]")
        self.assertRegex(pane.styled_row(2), r"\x1b\[[0-9;]*40[;m]")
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


class Ending(TerminalTest):
    def test_sigterm_restores_the_terminal_and_dies_of_it(self):
        self.write_file("help.hlp", numbered(50))
        pane = self.run_viewer("help.hlp", "20")
        pane.wait_for_text("RECORD 0000020")
        pid = int(pane.tmux("display-message", "-p", "#{pane_pid}").stdout)
        children = subprocess.run(["pgrep", "-P", str(pid), "tomepeek"], capture_output=True,
                                  text=True).stdout.split()
        self.assertTrue(children, "viewer process not found")
        os.kill(int(children[0]), signal.SIGTERM)
        self.assertEqual(self.status(), 128 + signal.SIGTERM)
        self.assert_terminal_restored()
        visible, _, _ = pane.cursor()
        self.assertTrue(visible)


if __name__ == "__main__":
    unittest.main()
