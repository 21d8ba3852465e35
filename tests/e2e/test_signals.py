# SPDX-License-Identifier: MIT
"""Signals that find the program in an awkward place: writing to a terminal
that does not read, deep inside a very long page, or in the background."""
import fcntl
import os
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

from harness import BINARY, numbered
from procs import cpu_seconds, process_state
from ptys import PtyReading, become_subreaper, take_as_controlling_terminal

JOBSHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "jobshell.py")
ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
       "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
HIDE_CURSOR = b"\x1b[?25l"
SHOW_CURSOR = b"\x1b[?25h"


class JobTest(PtyReading, unittest.TestCase):
    """The program as one job of a job-control shell (jobshell.py) that leads
    the session of a fresh pty. Each start gets a fresh pty, so a case that
    failed leaves nothing behind for the next."""

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="tomepeek-signals-")
        self.master = None
        self.shell = None

    def tearDown(self):
        self.end_job()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def end_job(self):
        if self.shell is not None:
            for pid in (self.pid, self.shell):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                os.waitpid(self.shell, 0)
            except ChildProcessError:
                pass  # it left and was waited for
            for fd in (self.master, self.slave, self.commands, self.events):
                if fd is not None:
                    os.close(fd)
            self.shell = None

    def open_pty(self):
        self.end_job()
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.set_blocking(self.master, False)
        self.output = bytearray()
        self.reading = True  # off: the terminal stops reading
        self.before = termios.tcgetattr(self.slave)

    def start_job(self, how, *args, records=100):
        """A fresh pty unless open_pty() prepared one since the last start."""
        if self.shell is not None or self.master is None:
            self.open_pty()
        with open(os.path.join(self.workdir, "help.hlp"), "wb") as f:
            f.write(numbered(records))
        commands_read, self.commands = os.pipe()
        self.events, events_write = os.pipe()
        argv = [sys.executable, JOBSHELL, str(commands_read), str(events_write), how, BINARY,
                *(args or ("help.hlp", "20"))]
        self.shell = os.fork()
        if self.shell == 0:
            try:
                take_as_controlling_terminal(self.slave)
                os.set_inheritable(commands_read, True)
                os.set_inheritable(events_write, True)
                os.chdir(self.workdir)
                os.execve(argv[0], argv, ENV)
            finally:
                os._exit(127)
        os.close(commands_read)
        os.close(events_write)
        os.set_blocking(self.events, False)
        self.event_text = b""
        self.pid = int(self.next_event("started"))

    def next_event(self, kind, timeout=30.0):
        """The rest of the next event line, which must be of this kind
        (`continued` lines are passed over unless asked for)."""
        while True:
            def arrived():
                try:
                    self.event_text += os.read(self.events, 256)
                except BlockingIOError:
                    pass
                return b"\n" in self.event_text
            self.wait_until(arrived, f"the job shell reports {kind}", timeout)
            line, self.event_text = self.event_text.split(b"\n", 1)
            found, _, rest = line.decode().partition(" ")
            if found != "continued" or kind == "continued":
                self.assertEqual(found, kind, line)
                return rest

    def ended(self, timeout=30.0):
        """The exit status (shell form) and the processor seconds of the job."""
        code, seconds = self.next_event("ended", timeout).split()
        return int(code), float(seconds)

    def command(self, line):
        os.write(self.commands, line.encode() + b"\n")

    def is_raw(self):
        return not termios.tcgetattr(self.slave)[3] & termios.ICANON

    def assert_modes_restored(self):
        self.assertEqual(termios.tcgetattr(self.slave), self.before, "the pty's modes changed")

    def assert_cursor_shown_at_end(self):
        self.assertGreater(self.pump().rfind(SHOW_CURSOR), self.output.rfind(HIDE_CURSOR))


class StuckTerminal(JobTest):
    """The terminal takes no more output: a frozen connection, a suspended
    emulator, a pty nobody reads."""

    def start_stuck(self):
        self.open_pty()
        self.reading = False
        # Full until nothing more goes in: the kernel moves what waits
        # between its buffers a moment after a write.
        os.set_blocking(self.slave, False)
        while self.fill():
            time.sleep(0.05)
        os.set_blocking(self.slave, True)
        self.start_job("foreground", records=200)
        # Once it has the terminal the next sleep is the wait for room for
        # its first frame: nothing before that sleeps.
        self.wait_until(lambda: self.is_raw() and process_state(self.pid) == "S",
                        "it waits for the terminal")

    def fill(self):
        written = 0
        try:
            while True:
                written += os.write(self.slave, b"x" * 64)
        except BlockingIOError:
            return written

    def test_waiting_costs_no_cpu_and_a_termination_still_ends_it(self):
        for name in ("SIGWINCH", "SIGCONT"):
            with self.subTest(name):
                self.start_stuck()
                for _ in range(50):
                    os.kill(self.pid, getattr(signal, name))
                spent = cpu_seconds(self.pid)
                time.sleep(0.3)  # a program that spins spends this on the processor
                self.assertLess(cpu_seconds(self.pid) - spent, 0.1, "it spins")
                self.command("kill SIGTERM")
                code, cpu = self.ended()
                self.assertEqual(code, 128 + signal.SIGTERM)
                self.assertLess(cpu, 1.0)
                self.assert_modes_restored()
                # What waited for the terminal was dropped to make room for the end.
                self.assertIn(SHOW_CURSOR, self.pump())

    def test_a_stop_gives_the_terminal_back_at_once(self):
        self.start_stuck()
        os.kill(self.pid, signal.SIGTSTP)
        self.assertEqual(self.next_event("stopped"), "SIGTSTP")
        self.assertLess(cpu_seconds(self.pid), 1.0)
        self.assert_modes_restored()
        self.assertIn(SHOW_CURSOR, self.pump())
        # In the foreground again, it takes the terminal and draws its page.
        self.reading = True
        stopped = len(self.output)
        self.command("fg")
        self.wait_until(lambda: b"RECORD 0000020" in self.output[stopped:], "the page is drawn")
        self.assertTrue(self.is_raw())
        self.command("kill SIGTERM")
        self.assertEqual(self.ended()[0], 128 + signal.SIGTERM)
        self.assert_modes_restored()
        self.assert_cursor_shown_at_end()


class LongPage(JobTest):
    def test_a_resize_and_a_termination_act_inside_the_page(self):
        # 16,777,215 records of a five-record file: seconds of work before
        # the page would be complete.
        self.start_job("foreground", "help.hlp", "16777215", records=5)
        # Should a page this long ever take less, the signals find it
        # waiting for a key, and what they cost is as small.
        self.wait_until(lambda: cpu_seconds(self.pid) >= 0.3 or HIDE_CURSOR in self.output,
                        "it is well inside the page")
        drawn = len(self.output)
        spent = cpu_seconds(self.pid)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.wait_until(lambda: len(self.output) > drawn, "the screen is drawn", timeout=120)
        self.assertLess(cpu_seconds(self.pid) - spent, 0.5, "the resize waited for the page")
        spent = cpu_seconds(self.pid)
        self.command("kill SIGTERM")
        code, cpu = self.ended(timeout=120)
        self.assertEqual(code, 128 + signal.SIGTERM)
        self.assertLess(cpu - spent, 0.5, "the termination waited for the page")
        self.assert_modes_restored()
        self.assert_cursor_shown_at_end()


class Background(JobTest):
    """`tomepeek HELP.HLP 20 &`, and a job that `bg` continues."""

    def test_started_in_the_background_it_waits_for_the_foreground_untouched(self):
        with self.subTest("then terminated"):
            self.start_job("background")
            self.assertEqual(self.next_event("stopped"), "SIGTTOU")
            self.assert_modes_restored()
            self.command("kill SIGTERM")
            self.assertEqual(self.ended()[0], 128 + signal.SIGTERM)
            self.assertEqual(self.pump(), b"", "it wrote to a terminal it did not own")
        with self.subTest("then brought to the foreground"):
            self.start_job("background")
            self.assertEqual(self.next_event("stopped"), "SIGTTOU")
            self.command("fg")
            self.wait_until(lambda: b"RECORD 0000020" in self.output, "the page is drawn")
            self.assertTrue(self.is_raw())
            os.write(self.master, b"\x1b")
            self.assertEqual(self.ended()[0], 0)
            self.assert_modes_restored()

    def test_in_the_background_with_sigttou_ignored_it_refuses(self):
        self.start_job("background-ttou-ignored")
        self.assertEqual(self.ended()[0], 1)
        self.assertIn(b"tomepeek: ", self.pump())
        self.assertNotIn(HIDE_CURSOR, self.output)
        self.assert_modes_restored()

    def test_continued_in_the_background_it_gives_the_terminal_back(self):
        for stop in (signal.SIGSTOP, signal.SIGTSTP):
            with self.subTest(stop.name):
                self.open_pty()
                # Every write from the background would stop it by SIGTTOU.
                self.before[3] |= termios.TOSTOP
                termios.tcsetattr(self.slave, termios.TCSANOW, self.before)
                self.start_job("foreground")
                self.wait_until(lambda: b"RECORD 0000020" in self.output, "the page is drawn")
                os.kill(self.pid, stop)
                self.assertEqual(self.next_event("stopped"), stop.name)
                drawn = len(self.pump())
                self.command("bg")
                self.next_event("continued")
                # It waits for the foreground as a job started with `&` does.
                self.assertEqual(self.next_event("stopped"), "SIGTTOU")
                if stop == signal.SIGSTOP:
                    # Stopped without warning, it gave the terminal back first.
                    self.assertIn(SHOW_CURSOR, self.pump()[drawn:])
                self.assert_modes_restored()
                self.command("kill SIGTERM")
                self.assertEqual(self.ended()[0], 128 + signal.SIGTERM)
                self.assert_modes_restored()
                self.assert_cursor_shown_at_end()


class LeftBehind(JobTest):
    """Away in the background when its shell goes or its terminal hangs up,
    whatever SIGHUP's disposition: it ends, and nothing is left running."""

    @classmethod
    def setUpClass(cls):
        become_subreaper()

    def away_in_the_background(self, hup):
        self.start_job("foreground+hup-" + hup if hup != "default" else "foreground")
        self.wait_until(lambda: b"RECORD 0000020" in self.output, "the page is drawn")
        os.kill(self.pid, signal.SIGTSTP)
        self.assertEqual(self.next_event("stopped"), "SIGTSTP")
        self.command("bg")
        self.next_event("continued")
        self.assertEqual(self.next_event("stopped"), "SIGTTOU")

    def orphan_ended(self):
        """The job's exit status in the shell's form, waited for as its reaper."""
        found = []

        def ended():
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                found.append(os.WEXITSTATUS(status) if os.WIFEXITED(status)
                             else 128 + os.WTERMSIG(status))
            return bool(found)
        self.wait_until(ended, "the job ends")
        return found[0]

    def test_its_shell_leaves(self):
        # The kernel sends an orphaned group with a stopped member SIGHUP and
        # SIGCONT; after that no one could ever continue it.
        for hup, code in (("default", 128 + signal.SIGHUP), ("ignored", 1), ("blocked", 1)):
            with self.subTest(sighup=hup):
                self.away_in_the_background(hup)
                self.command("exit")
                self.assertEqual(os.waitpid(self.shell, 0)[1], 0)
                self.assertEqual(self.orphan_ended(), code)
                self.assert_modes_restored()
                if code == 1:
                    self.assertIn(b"tomepeek: the terminal cannot be used", self.pump())

    def test_its_terminal_hangs_up(self):
        # The shell passes the hang-up on as SIGHUP, and SIGCONT since the job is stopped.
        for hup, code in (("default", 128 + signal.SIGHUP), ("ignored", 1), ("blocked", 1)):
            with self.subTest(sighup=hup):
                self.away_in_the_background(hup)
                os.close(self.master)
                self.master = None
                self.reading = False
                self.assertEqual(self.ended()[0], code)


if __name__ == "__main__":
    unittest.main()
