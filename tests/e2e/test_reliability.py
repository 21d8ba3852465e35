# SPDX-License-Identifier: MIT
"""The viewer leaves files and the terminal as it found them, however it ends."""
import os
import random
import signal
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, TerminalTest, fingerprint, numbered
from procs import process_state

STATUS_HELP = "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT"
HARNESS_FILES = {"run.sh", "stty.before", "stty.after", "status", "status.part"}


def expected_screen(page, page_length, total):
    """The screen after paging forward to `page` through numbered(total)."""
    status = [" "] * 80

    def put(column, text):
        status[column - 1:column - 1 + len(text)] = text

    put(1, "TOMEPEEK ")
    put(10, "Screen:      Line:")
    put(36, STATUS_HELP)
    put(17, f" {page} ")
    put(28, f" {page * page_length} ")
    rows = ["".join(status)]
    first = (page - 1) * page_length + 1
    for n in range(first, first + page_length):
        rows.append((f"RECORD {n:07d}" if n <= total else "").ljust(80))
    return rows + [" " * 80] * (25 - len(rows))


def folder(path):
    return sorted(set(os.listdir(path)) - HARNESS_FILES)


def run_headless(args, keys=b"", cwd=None, timeout=10):
    """No controlling terminal: keys from stdin, the screen on stdout."""
    result = subprocess.run([BINARY, *args], input=keys, capture_output=True, cwd=cwd,
                            start_new_session=True, timeout=timeout)
    return result.returncode, result.stdout


class DataSafety(TerminalTest):
    def view_unchanged(self, directory, name, keys=b"   "):
        path = os.path.join(directory, name)
        before, listing = fingerprint(path), folder(directory)
        code, _ = run_headless([name, "20"], keys, cwd=directory)
        self.assertEqual(code, 0)
        self.assertEqual(fingerprint(path), before, "the file changed")
        self.assertEqual(folder(directory), listing, "the folder changed")

    def test_viewing_changes_no_file(self):
        cases = [("plain.hlp", numbered(50), 0o644), ("readonly.hlp", numbered(50), 0o444),
                 ("empty.hlp", b"", 0o644), ("odd.hlp", numbered(2)[:123], 0o644)]
        for name, data, mode in cases:
            with self.subTest(name=name):
                path = self.write_file(name, data)
                os.chmod(path, mode)
                # Old times, so a write in the same clock tick would show too.
                os.utime(path, ns=(1_000_000_000, 2_000_000_000))
                self.view_unchanged(self.workdir, name)

    def test_a_sparse_4_gib_file(self):
        path = os.path.join(self.workdir, "huge.hlp")
        with open(path, "wb") as f:
            f.truncate(4 << 30)
        # Forward, back and forward again: reads at both ends of the first pages.
        self.view_unchanged(self.workdir, "huge.hlp", keys=b"  \x1b[5~ ")

    def test_an_immutable_file(self):
        path = self.write_file("locked.hlp", numbered(30))
        if subprocess.run(["chattr", "+i", path], capture_output=True).returncode != 0:
            self.skipTest("chattr +i is not allowed here")
        try:
            self.view_unchanged(self.workdir, "locked.hlp")
        finally:
            subprocess.run(["chattr", "-i", path], capture_output=True)

    def test_a_file_on_a_read_only_mount(self):
        mount = tempfile.mkdtemp(prefix="tomepeek-ro-")
        try:
            if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mount],
                              capture_output=True).returncode != 0:
                self.skipTest("mounting is not allowed here")
            try:
                with open(os.path.join(mount, "help.hlp"), "wb") as f:
                    f.write(numbered(30))
                if subprocess.run(["mount", "-o", "remount,ro", mount],
                                  capture_output=True).returncode != 0:
                    self.skipTest("remounting read-only is not allowed here")
                self.view_unchanged(mount, "help.hlp")
            finally:
                subprocess.run(["umount", mount], capture_output=True)
        finally:
            os.rmdir(mount)

    def test_sigkill_mid_page_changes_nothing(self):
        path = self.write_file("help.hlp", numbered(1000))
        before, listing = fingerprint(path), folder(self.workdir)
        with self.subTest(where="waiting for a key on the terminal"):
            pane = self.run_viewer("help.hlp", "23")
            pane.wait_for_text("RECORD 0000023")
            pane.keys("Space")
            pane.wait_for_text("RECORD 0000046")
            os.kill(pane.program_pid(), signal.SIGKILL)
            self.assertEqual(self.status(), 128 + signal.SIGKILL)
        with self.subTest(where="while paging as fast as it can"):
            process = subprocess.Popen([BINARY, "help.hlp", "23"], cwd=self.workdir,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       start_new_session=True)
            process.stdin.write(b" " * 30)
            process.stdin.flush()
            # Killed as soon as pages are coming out, somewhere inside one.
            self.assertTrue(os.read(process.stdout.fileno(), 4096))
            process.kill()
            process.wait(timeout=10)
            process.stdin.close()
            process.stdout.close()
            self.assertEqual(process.returncode, -signal.SIGKILL)
        self.assertEqual(fingerprint(path), before)
        self.assertEqual(folder(self.workdir), listing)


class Endings(TerminalTest):
    """However the program ends, the shell gets its terminal back."""

    def finish(self, pane, expected_status):
        self.assertEqual(self.status(), expected_status)
        self.assert_terminal_restored()
        self.assertTrue(pane.cursor()[0], "the cursor is hidden")

    def test_normal_ends_and_usage(self):
        self.write_file("help.hlp", numbered(30))
        cases = [
            ("Esc", ("help.hlp", "20"), ["Escape"], 0),
            ("after the last page", ("help.hlp", "20"), ["Space", "Space"], 0),
            ("usage, no arguments", (), [], 2),
            ("usage, no page length", ("help.hlp",), [], 2),
            ("usage, no such file", ("nothing.hlp", "20"), [], 2),
        ]
        for what, args, keys, code in cases:
            with self.subTest(what):
                self.forget_run()
                pane = self.run_viewer(*args)
                if keys:
                    pane.wait_for_text("RECORD 0000020")
                for key in keys:
                    pane.keys(key)
                    time.sleep(0.05)
                self.finish(pane, code)
                pane.close()

    def test_run_time_errors(self):
        self.write_file("help.hlp", numbered(30))
        cases = [
            ("Overflow, redirected", ("help.hlp", "1E39"), "> report.txt", None),
            ("Overflow", ("help.hlp", "1E39"), "", "Overflow in module TOMEPEEK"),
            ("Type mismatch", ("help.hlp", "2.5%"), "", "Type mismatch in module TOMEPEEK"),
            # The pattern passes the presence test, the open refuses it.
            ("Bad file name", ("H*.HLP", "20"), "", "Bad file name in module TOMEPEEK"),
            # A regular file whose first read fails: the program's own memory at 0.
            ("read error", ("/proc/self/mem", "20"), "", "Device I/O error in module TOMEPEEK"),
        ]
        for what, args, redirect, report in cases:
            with self.subTest(what):
                self.forget_run()
                pane = self.run_viewer(*args, redirect=redirect)
                if report:
                    pane.wait_for_text(report)
                    pane.wait_for_text("Hit any key to return to system")
                    self.press_until_ended(pane)
                self.finish(pane, 1)
                pane.close()
        with open(os.path.join(self.workdir, "report.txt"), "rb") as f:
            self.assertIn(b"Overflow in module TOMEPEEK", f.read())

    def test_signals_from_outside(self):
        self.write_file("help.hlp", numbered(100))
        names = ["SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT", "SIGUSR1", "SIGRTMIN", "SIGSEGV", "SIGABRT",
                 "SIGTRAP"]
        for name in names:
            number = getattr(signal, name)
            with self.subTest(name):
                self.forget_run()
                pane = self.run_viewer("help.hlp", "20")
                pane.wait_for_text("RECORD 0000020")
                os.kill(pane.program_pid(), number)
                self.finish(pane, 128 + number)
                pane.close()
        with self.subTest("SIGTERM at the run-time error prompt"):
            self.forget_run()
            pane = self.run_viewer("help.hlp", "2.5%")
            pane.wait_for_text("Hit any key to return to system")
            os.kill(pane.program_pid(), signal.SIGTERM)
            self.finish(pane, 128 + signal.SIGTERM)
        self.assertFalse([n for n in os.listdir(self.workdir) if n.startswith("core")])


class Interruptions(TerminalTest):
    """After a resize storm or a stop, the screen is the page it should be."""

    TOTAL, PAGE = 200, 20

    def start_on_page_two(self, job_control=False):
        self.write_file("help.hlp", numbered(self.TOTAL))
        pane = self.run_viewer("help.hlp", str(self.PAGE), job_control=job_control)
        pane.wait_for_text("RECORD 0000020")
        pane.keys("Space")
        pane.wait_for(lambda s: s == expected_screen(2, self.PAGE, self.TOTAL), what="page 2")
        return pane

    def assert_page(self, pane, page):
        pane.wait_for(lambda s: s == expected_screen(page, self.PAGE, self.TOTAL),
                      what=f"exactly page {page}")

    def assert_pages_on_from_two(self, pane):
        """Page two shows exactly, the next key turns to page three, Esc ends
        the run well and gives the terminal back."""
        self.assert_page(pane, 2)
        pane.keys("Space")
        self.assert_page(pane, 3)
        pane.keys("Escape")
        self.assertEqual(self.status(), 0)
        self.assert_terminal_restored()

    def wait_state(self, pid, states):
        deadline = time.monotonic() + 10
        while process_state(pid) not in states:
            if time.monotonic() > deadline:
                self.fail(f"process state stayed {process_state(pid)}")
            time.sleep(0.01)

    def wait_delivered(self, pid, number):
        """Until the signal is no longer pending: its handler has run."""
        bit = 1 << (number - 1)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open(f"/proc/{pid}/status") as f:
                masks = [int(line.split()[1], 16) for line in f
                         if line.startswith(("SigPnd:", "ShdPnd:"))]
            if not any(mask & bit for mask in masks):
                return
            time.sleep(0.005)
        self.fail("the signal stayed pending")

    def test_resize_storm(self):
        pane = self.start_on_page_two()
        pid = pane.program_pid()
        shuffle = random.Random(7)
        sent = 0
        for _ in range(100):
            pane.tmux("resize-window", "-x", str(shuffle.randint(20, 140)),
                      "-y", str(shuffle.randint(5, 50)))
            for _ in range(9):
                os.kill(pid, signal.SIGWINCH)
            sent += 10
        self.assertGreaterEqual(sent, 1000)
        pane.tmux("resize-window", "-x", "80", "-y", "25")
        self.assert_pages_on_from_two(pane)

    def test_stop_and_continue(self):
        for stop in (signal.SIGTSTP, signal.SIGSTOP):
            with self.subTest(signal.Signals(stop).name):
                self.forget_run()
                pane = self.start_on_page_two(job_control=True)
                pid = pane.program_pid()
                os.kill(pid, stop)
                self.wait_state(pid, "T")
                tty = pane.tty()
                if stop == signal.SIGTSTP:
                    # Stopped politely, it hands the terminal back first.
                    modes = subprocess.run(["stty", "-g", "-F", tty], capture_output=True,
                                           text=True).stdout
                    with open(os.path.join(self.workdir, "stty.before")) as f:
                        self.assertEqual(modes, f.read())
                    self.assertTrue(pane.cursor()[0])
                # Someone else uses the terminal meanwhile.
                with open(tty, "w") as f:
                    f.write("\x1b[2Jsomebody else\x1b[0m")
                pane.wait_for_text("somebody else")
                os.kill(pid, signal.SIGCONT)
                self.assert_pages_on_from_two(pane)
                pane.close()

    def test_stop_and_continue_before_it_stopped(self):
        # At the run-time report's prompt the stop waits for the pause to
        # end; a continue sent meanwhile must not leave it stopped for good.
        self.write_file("help.hlp", numbered(5))
        pane = self.run_viewer("help.hlp", "2.5%", job_control=True)
        pane.wait_for_text("Hit any key to return to system")
        pid = pane.program_pid()
        os.kill(pid, signal.SIGTSTP)
        self.wait_delivered(pid, signal.SIGTSTP)
        os.kill(pid, signal.SIGCONT)
        self.press_until_ended(pane)
        self.assertEqual(self.status(), 1)
        self.assert_terminal_restored()
        self.assertTrue(pane.cursor()[0])


if __name__ == "__main__":
    unittest.main()
