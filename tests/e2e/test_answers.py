# SPDX-License-Identifier: MIT
"""The terminal's answers to the colour questions, sent by a scripted
terminal on the other side of a pty: in pieces at a slow link's pace, in
8-bit form, cancelled, or never. None of them turns a page or is left for
the shell, a terminal that answers nothing is sent no control string, and
the end waits only for an answer that may still come."""
import fcntl
import os
import shutil
import signal
import struct
import tempfile
import termios
import time
import unittest

import ansi
from harness import BINARY, numbered, sanitized
from ptys import PtyReading, take_as_controlling_terminal

DA1 = b"\x1b[c"
COLOUR_QUESTIONS = b"\x1bP$qm\x1b\\"
REPLY = b"\x1b[?64;1c"
KEPT = b"\x1bP1$r0;48:2::1:2:3m\x1b\\"
GREY_IN_DIRECT_COLOUR = b"48;2;170;170;170"


def one_by_one(data, gap):
    return [(gap, data[i:i + 1]) for i in range(len(data))]


# (what, answer to DA1 alone, answers to the colour questions, upgraded):
# each answer a list of (seconds before, bytes).
CASES = [
    ("DECRQSS in two reads 70 ms apart", [(0, REPLY)],
     [(0, b"\x1bP1$r0;48"), (0.07, b":2::1:2:3m\x1b\\" + REPLY)], True),
    ("XTGETTCAP in two reads 70 ms apart", [(0, REPLY)],
     [(0, b"\x1bP1+r5247"), (0.07, b"42\x1b\\" + REPLY)], True),
    ("a byte every 45 ms", one_by_one(REPLY, 0.045), one_by_one(KEPT + REPLY, 0.045), True),
    ("8-bit forms", [(0, b"\x9b?64;1c")], [(0, b"\x90" b"1$r0;48:2::1:2:3m\x9c\x9b?64;1c")], True),
    ("cancelled by CAN and SUB", [(0, REPLY)],
     [(0, b"\x1bP1$r0;48:2::1:2:3m\x18\x1bP1+r524742\x1a" + REPLY)], False),
]


class Answers(PtyReading, unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="tomepeek-answers-")
        self.master = self.slave = self.pid = None
        self.output = b""
        self.reading = True

    def tearDown(self):
        if self.pid is not None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        shutil.rmtree(self.workdir, ignore_errors=True)

    def start(self, records=100, page_length="5"):
        with open(os.path.join(self.workdir, "help.hlp"), "wb") as f:
            f.write(numbered(records))
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes_before = termios.tcgetattr(self.slave)
        os.set_blocking(self.master, False)
        env = {"PATH": "/usr/bin:/bin", "HOME": self.workdir, "TERM": "xterm",
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.close(self.master)
                take_as_controlling_terminal(self.slave)
                os.chdir(self.workdir)
                os.execve(BINARY, [BINARY, "help.hlp", page_length], env)
            finally:
                os._exit(127)
        self.wait_until(lambda: DA1 in self.output, "DA1 is asked")

    def send(self, pieces):
        for before, data in pieces:
            time.sleep(before)
            os.write(self.master, data)
            self.pump()

    def status(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.pump()
            done, code = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.pid = None
                self.pump()
                return os.waitstatus_to_exitcode(code)
            time.sleep(0.005)
        self.fail("the program did not end")

    def status_line(self):
        return ansi.Screen().feed(self.output).lines()[0]

    def left_for_the_shell(self):
        """What waits in the terminal's input after the program, as the
        shell would read it."""
        modes = termios.tcgetattr(self.slave)
        modes[3] &= ~termios.ICANON
        modes[6][termios.VMIN], modes[6][termios.VTIME] = 0, 0
        termios.tcsetattr(self.slave, termios.TCSANOW, modes)
        try:
            return os.read(self.slave, 4096)
        except BlockingIOError:
            return b""

    def test_answers_never_turn_a_page_nor_reach_the_shell(self):
        for what, to_attributes, to_colours, upgraded in CASES:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                self.start()
                self.send(to_attributes)
                self.wait_until(lambda: COLOUR_QUESTIONS in self.output, "the colours are asked")
                self.send(to_colours)
                time.sleep(0.2)
                self.pump()
                self.assertIn("Screen: 1 ", self.status_line())
                self.assertEqual(GREY_IN_DIRECT_COLOUR in self.output, upgraded)
                os.write(self.master, b"\x1b")
                self.assertEqual(self.status(), 0)
                self.assertEqual(self.left_for_the_shell(), b"")

    def test_a_terminal_that_answers_nothing_is_asked_nothing_more_and_not_waited_for(self):
        self.start()
        time.sleep(0.3)  # longer than any answer takes
        os.write(self.master, b" ")
        self.wait_until(lambda: "Screen: 2 " in self.status_line(), "page 2")
        started = time.monotonic()
        os.write(self.master, b"\x1b")
        self.assertEqual(self.status(), 0)
        took = time.monotonic() - started
        self.assertNotIn(b"\x1bP", self.output)
        self.assertEqual(ansi.questions(self.output), [DA1])
        if not sanitized():  # their run time's own end takes longer
            self.assertLess(took, 0.12, "Esc to the end")

    def test_a_termination_while_the_end_waits_for_an_answer_kills_by_the_signal(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                self.tearDown()
                self.setUp()
                self.start(records=3)  # the first page meets the end: the next key leaves
                os.write(self.master, b" ")
                self.wait_until(lambda: ansi.cursor_shown_at_end(self.output), "the end's frame")
                time.sleep(0.07)  # within the wait, which runs until 150 ms after the question
                os.kill(self.pid, number)
                self.assertEqual(self.status(), -number)
                self.assertEqual(termios.tcgetattr(self.slave), self.modes_before)


if __name__ == "__main__":
    unittest.main()
