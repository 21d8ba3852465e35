# SPDX-License-Identifier: MIT
"""Hostile files and odd command lines: nothing reaches the terminal but the
renderer's own output, and every odd input ends quickly in the right report."""
import os
import subprocess
import time
import unittest

import ansi
from harness import BINARY, TerminalTest, hostile_file, numbered, records
from ptys import run_on_pty


def run_headless(args, keys=b"", cwd=None, env=None):
    """No controlling terminal: keys from stdin, the screen on stdout."""
    started = time.monotonic()
    result = subprocess.run([BINARY, *args], input=keys, capture_output=True, cwd=cwd, env=env,
                            start_new_session=True, timeout=10)
    return result.returncode, result.stdout, time.monotonic() - started


class Injection(TerminalTest):
    def env(self, **extra):
        return {"PATH": "/usr/bin:/bin", "HOME": self.workdir, "LANG": "C.UTF-8",
                "LC_ALL": "C.UTF-8", **extra}

    def assert_clean(self, output):
        self.assertTrue(output)
        self.assertEqual(ansi.problems(output), [])

    def test_file_bytes_never_reach_the_terminal_as_controls(self):
        self.write_file("evil.hlp", hostile_file())
        pages = -(-len(hostile_file()) // 80 // 5)
        # Through every page but the last, then Esc alone.
        keys = [b" "] * (pages - 1) + [b"\x1b"]
        for term in ("xterm-256color", "no-such-terminal"):
            for locale in ("C.UTF-8", "C"):
                with self.subTest(term=term, locale=locale):
                    env = self.env(TERM=term, LANG=locale, LC_ALL=locale)
                    code, output, before, after = run_on_pty(["evil.hlp", "5"], keys,
                                                              self.workdir, env)
                    self.assertEqual(code, 0)
                    self.assert_clean(output)
                    # The file rings on every page; one bell per frame at most.
                    self.assertLessEqual(ansi.bells(output), 2 * len(keys) + 2)
                    self.assertTrue(ansi.cursor_shown_at_end(output))
                    self.assertEqual(before, after, "pty modes differ after the program")
                    if locale == "C":
                        self.assertTrue(output.isascii())
                    else:
                        # The last page came, with the split escape as glyphs.
                        screen = ansi.Screen().feed(output).lines()
                        self.assertEqual(screen[1], "A" * 79 + "\u2190")
                        self.assertTrue(screen[2].startswith("]0;split title[2J"))

    def test_headless_output_is_as_clean(self):
        self.write_file("evil.hlp", hostile_file())
        code, output, _ = run_headless(["evil.hlp", "5"], b" " * 20, self.workdir,
                                       self.env(TERM="xterm-256color"))
        self.assertEqual(code, 0)
        self.assert_clean(output)

    def test_a_headless_report_stays_on_the_screen(self):
        # The frames go to standard output, so the report belongs on the
        # screen they draw, not under its next clear.
        self.write_file("help.hlp", numbered(5))
        for args, row in ((["help.hlp", "1E39"], 1), (["/proc/self/mem", "5"], 2)):
            with self.subTest(args=args):
                code, output, _ = run_headless(args, b"", self.workdir,
                                               self.env(TERM="xterm-256color"))
                self.assertEqual(code, 1)
                self.assertEqual(ansi.problems(output), [])
                screen = ansi.Screen().feed(output).lines()
                self.assertRegex(screen[row], r"^(Overflow|Device I/O error) in module TOMEPEEK "
                                              r"at address [0-9A-F]{4}:[0-9A-F]{4} *$")
                self.assertNotIn("Hit any key", "".join(screen), "no console to answer it")

    def test_the_glyphs_arrive_where_the_bytes_were(self):
        # Printable bytes keep their places on the row; nothing else moved them.
        line = bytes(range(32, 112))
        self.write_file("plain.hlp", records(line, b"\x1b]0;t\x07 after"))
        code, output, _ = run_headless(["plain.hlp", "2"], b"", self.workdir,
                                       self.env(TERM="xterm-256color"))
        self.assertEqual(code, 0)
        screen = ansi.Screen().feed(output).lines()
        self.assertEqual(screen[1], line.decode("latin-1").replace("\x7f", "\u2302"))
        self.assertEqual(screen[2].rstrip(), "\u2190]0;t after", "a bell rings, it shows nothing")


class OddCommandLines(TerminalTest):
    """Each ends in the right report, quickly, and writes only clean output."""

    def setUp(self):
        super().setUp()
        self.write_file("HELP.HLP", numbered(30))
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.workdir, "LANG": "C.UTF-8",
                    "LC_ALL": "C.UTF-8", "TERM": "xterm-256color"}

    def outcome(self, args):
        """(exit status, what the screen shows) of a headless run."""
        code, output, elapsed = run_headless(args, b"", self.workdir, self.env)
        self.assertLess(elapsed, 2.0, "too slow")
        self.assertEqual(ansi.problems(output), [])
        rows = [row.rstrip() for row in ansi.Screen().feed(output).lines()]
        for label, needle in (("missing", "ERROR: No file by that name found."),
                              ("page length", "ERROR: Need valid page length.")):
            if needle in rows:
                self.assertIn("NOTE: The program reads a random file of record length 80.", rows)
                return code, label
        for row in rows:
            if " in module TOMEPEEK at address " in row:
                return code, row.split(" in module TOMEPEEK")[0]
        if "RECORD 0000001" in rows:
            return code, "viewed"
        return code, rows

    def check(self, cases):
        for what, args, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.outcome(args), expected)

    def test_long_command_lines(self):
        huge = b"A" * (128 * 1024 - 1)   # the kernel's limit for one argument
        self.check([
            ("a megabyte of trailing words", [b"HELP.HLP", b"5", *[huge] * 8], (0, "viewed")),
            ("a megabyte of name and length", [huge] * 8, (2, "page length")),
            ("ten words", [b"HELP.HLP", b"5", *[b"W"] * 8], (0, "viewed")),
            ("a 128 KiB name", [huge, b"5"], (2, "missing")),
            ("a 4096 character name", [b"N" * 4096, b"5"], (2, "missing")),
            ("a 4096 character name on the file", [b"./" * 2100 + b"HELP.HLP", b"5"],
             (0, "viewed")),
        ])

    def test_huge_page_lengths(self):
        digits = 100_000
        self.check([
            ("nines", [b"HELP.HLP", b"9" * digits], (1, "Overflow")),
            ("negative nines", [b"HELP.HLP", b"-" + b"9" * digits], (1, "Overflow")),
            ("leading zeros", [b"HELP.HLP", b"0" * digits + b"7"], (0, "viewed")),
            ("a tiny fraction", [b"HELP.HLP", b"." + b"0" * digits + b"1"], (2, "page length")),
            ("a huge exponent", [b"HELP.HLP", b"1E" + b"9" * digits], (1, "Overflow")),
            ("a huge negative exponent", [b"HELP.HLP", b"1E-" + b"9" * digits],
             (2, "page length")),
            ("hexadecimal", [b"HELP.HLP", b"&H" + b"F" * digits], (1, "Overflow")),
        ])

    def test_things_that_are_no_help_file(self):
        os.mkdir(os.path.join(self.workdir, "folder.hlp"))
        os.mkfifo(os.path.join(self.workdir, "fifo.hlp"))
        os.symlink("nowhere.hlp", os.path.join(self.workdir, "dangling.hlp"))
        os.symlink("loop.hlp", os.path.join(self.workdir, "loop.hlp"))
        os.symlink("fifo.hlp", os.path.join(self.workdir, "tofifo.hlp"))
        os.symlink("HELP.HLP", os.path.join(self.workdir, "link.hlp"))
        missing = (2, "missing")
        self.check([
            ("a directory", [b"folder.hlp", b"5"], missing),
            ("a FIFO", [b"fifo.hlp", b"5"], missing),
            ("a link to a FIFO", [b"tofifo.hlp", b"5"], missing),
            ("a pattern matching only a FIFO", [b"FIF*", b"5"], missing),
            ("/dev/null", [b"/dev/null", b"5"], missing),
            ("/dev/zero", [b"/dev/zero", b"5"], missing),
            ("a dangling link", [b"dangling.hlp", b"5"], missing),
            ("a link to itself", [b"loop.hlp", b"5"], missing),
            ("a link to the file", [b"link.hlp", b"5"], (0, "viewed")),
            ("the folder itself", [b".", b"5"], missing),
        ])

    def test_every_byte_in_a_name(self):
        refused = set(range(1, 32)) | set(b'"+,;<=>[]|*?')
        for byte in range(1, 256):
            name = b"X" + bytes([byte]) + b".HLP"
            if byte in (13, 32):
                # A carriage return ends the command line; a blank ends the word.
                expected = absent = (2, "page length")
            elif byte in (ord("/"), ord("\\")):
                expected = absent = (2, "missing")   # names folder X, which is not there
            elif byte == ord(":"):
                expected = absent = (2, "missing")   # drive X
            elif byte in refused:
                expected, absent = (1, "Bad file name"), (2, "missing")
            else:
                expected, absent = (0, "viewed"), (2, "missing")
            if byte in b"*?":
                absent = (2, "missing")
            with self.subTest(byte=byte):
                self.assertEqual(self.outcome([name, b"5"]), absent, "with no such file")
                if byte != ord("/"):
                    path = os.path.join(os.fsencode(self.workdir), name.lower())
                    with open(path, "wb") as f:
                        f.write(numbered(3))
                    try:
                        self.assertEqual(self.outcome([name, b"5"]), expected, "with the file")
                    finally:
                        os.remove(path)


class OddInputsOnTheTerminal(TerminalTest):
    def test_each_gives_the_terminal_back(self):
        self.write_file("HELP.HLP", numbered(30))
        os.mkfifo(os.path.join(self.workdir, "fifo.hlp"))
        os.mkdir(os.path.join(self.workdir, "folder.hlp"))
        os.symlink("nowhere.hlp", os.path.join(self.workdir, "dangling.hlp"))
        missing = "ERROR: No file by that name found."
        cases = [
            ("a FIFO", ("fifo.hlp", "5"), missing, 2),
            ("/dev/zero", ("/dev/zero", "5"), missing, 2),
            ("a directory", ("folder.hlp", "5"), missing, 2),
            ("a dangling link", ("dangling.hlp", "5"), missing, 2),
            ("a 4096 character name", ("N" * 4096, "5"), missing, 2),
            ("a page length of 100000 digits", ("HELP.HLP", "9" * 100_000),
             "Overflow in module TOMEPEEK", 1),
        ]
        for what, args, shown, code in cases:
            with self.subTest(what):
                self.forget_run()
                pane = self.run_viewer(*args)
                pane.wait_for_text(shown)
                if code == 1:
                    self.press_until_ended(pane)
                self.assertEqual(self.status(), code)
                self.assert_terminal_restored()
                self.assertTrue(pane.cursor()[0], "the cursor is hidden")
                pane.close()
