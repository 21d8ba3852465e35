# SPDX-License-Identifier: MIT
"""Who has the terminal, as a real shell and a dropped connection decide it:
the viewer as a job of an interactive bash, and a terminal that hangs up."""
import fcntl
import os
import shutil
import signal
import struct
import tempfile
import termios
import time
import unittest

from harness import BINARY, numbered
from procs import cpu_seconds, process_state, processes
from ptys import PtyReading, become_subreaper, take_as_controlling_terminal

PROMPT = b"<ready> "
ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
       "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PS1": PROMPT.decode(), "HOME": "/"}
HIDE_CURSOR = b"\x1b[?25l"
PAGE_END = b"RECORD 0000020"
ESC = b"\x1b"
PGUP = b"\x1b[5~"
# Seconds of work before the first frame, long enough for a stop, a bg and
# an fg to come while the page is being built.
LONG_PAGE = 8000000


def session_members(sid):
    """The live processes of session `sid`."""
    return [pid for pid, _, fields in processes() if int(fields[3]) == sid and fields[0] != "Z"]


def child_named(parent, name):
    """A child of `parent` running `name`, or None."""
    return next((pid for pid, comm, fields in processes()
                 if int(fields[1]) == parent and comm == name), None)


def ending(status):
    """("exit", code) or ("signal", number)."""
    if os.WIFSIGNALED(status):
        return "signal", os.WTERMSIG(status)
    return "exit", os.WEXITSTATUS(status)


class PtyTest(PtyReading, unittest.TestCase):
    """A fresh 80x25 pty per case: what one case leaves cannot reach the next."""

    @classmethod
    def setUpClass(cls):
        become_subreaper()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="tomepeek-jobs-")
        self.master = None
        self.children = []

    def tearDown(self):
        for pid in self.children:
            for member in [pid] + session_members(pid):
                try:
                    os.kill(member, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        self.reap_all()
        self.close_pty()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def reap_all(self):
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            pass

    def open_pty(self):
        self.close_pty()
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.set_blocking(self.master, False)
        self.output = bytearray()
        self.reading = True

    def close_pty(self):
        """Closing the master hangs the terminal up, as a dropped connection does."""
        for fd in (self.master, getattr(self, "slave", None)):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self.master = self.slave = None

    def spawn(self, argv, prepare=lambda: None, records=100):
        """argv as the leader of the pty's session, in the work folder."""
        with open(os.path.join(self.workdir, "help.hlp"), "wb") as f:
            f.write(numbered(records))
        pid = os.fork()
        if pid == 0:
            try:
                take_as_controlling_terminal(self.slave)
                os.chdir(self.workdir)
                prepare()
                os.execve(argv[0], argv, ENV)
            finally:
                os._exit(127)
        self.children.append(pid)
        return pid

    def type(self, data):
        os.write(self.master, data)

    def modes(self):
        return termios.tcgetattr(self.slave)

    def is_raw(self):
        return not self.modes()[3] & termios.ICANON

    def wait_ended(self, pid, timeout=60.0):
        """How pid ended; this process is its parent, or its reaper once its
        parent went."""
        found = []

        def ended():
            try:
                done, status = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                self.fail(f"process {pid} is not this test's to wait for")
            if done:
                found.append(ending(status))
            return bool(found)
        self.wait_until(ended, f"process {pid} ends", timeout)
        return found[0]



class BashJobs(PtyTest):
    """The viewer as a job of `bash -i`: bash's fg sends SIGCONT only to a
    stopped job, its bg continues one, and its exit leaves a job behind."""

    def start_bash(self):
        self.open_pty()
        self.bash = self.spawn(["/bin/bash", "--norc", "--noprofile", "--noediting", "-i"])
        self.wait_prompt()
        self.before = self.modes()

    def prompts(self):
        return self.pump().count(PROMPT)

    def wait_prompt(self, count=None):
        want = (count if count is not None else self.prompts()) + 1
        self.wait_until(lambda: self.prompts() >= want, "bash prompts")

    def run_command(self, line):
        count = self.prompts()
        self.type(line.encode() + b"\n")
        self.wait_prompt(count)

    def start_viewer(self, how):
        length = LONG_PAGE if how == "long page" else 20
        # The long page's last rows are past the file's end: its status line,
        # after its colours, shows it drawn.
        self.page_end = f"m {LONG_PAGE} ".encode() if how == "long page" else PAGE_END
        mark = len(self.pump())
        self.type(f"{BINARY} help.hlp {length} {'&' if how == 'background' else ''}\n".encode())
        self.wait_until(lambda: child_named(self.bash, "tomepeek"), "the viewer runs")
        self.viewer = child_named(self.bash, "tomepeek")
        if how == "background":
            self.wait_stopped()
        elif how == "long page":
            self.wait_until(self.is_raw, "the viewer has the terminal")
        else:
            self.wait_drawn(mark)

    def wait_stopped(self):
        self.wait_until(lambda: process_state(self.viewer) == "T", "the viewer is stopped")

    def wait_drawn(self, mark):
        self.wait_until(lambda: self.page_end in self.output[mark:] and self.is_raw(),
                        "the page is drawn in raw mode", timeout=60.0)

    def building(self):
        """Still at work on the long page: not stopped, and its end not drawn."""
        return process_state(self.viewer) in ("R", "S") and self.page_end not in self.output

    def step(self, what):
        mark = len(self.pump())
        if what == "stop":
            count = self.prompts()
            os.kill(self.viewer, signal.SIGTSTP)
            self.wait_stopped()
            self.wait_prompt(count)
            self.assertEqual(self.modes(), self.before, "the stop left the modes changed")
        elif what == "bg":
            self.run_command("bg")
            # It waits for the foreground stopped, as a job started with `&`
            # does, and bash knows it before the next command.
            self.wait_stopped()
            mark = len(self.output)
            self.run_command("jobs")
            self.assertIn(b"Stopped", self.output[mark:])
        elif what == "bg while building":
            self.run_command("bg")
            self.assertTrue(self.building(), "the page was built before bg: make it longer")
        elif what == "fg":
            self.type(b"fg\n")
            self.wait_drawn(mark)
        elif what == "fg while building":
            # bash continues only a stopped job: this one gets the terminal
            # and no SIGCONT.
            self.assertTrue(self.building(), "the page was built before fg: make it longer")
            self.type(b"fg\n")
            self.wait_drawn(mark)
        elif what == "exit":
            self.type(b"exit\n")
            # A shell with a stopped job says so once, then goes.
            self.type(b"exit\n")
            self.wait_ended(self.bash)
        else:
            raise ValueError(what)

    def end_with_esc(self):
        count = self.prompts()
        self.type(ESC)
        self.wait_prompt(count)
        self.run_command("echo status=$?")
        self.assertIn(b"status=0", self.output)

    def test_transitions(self):
        rows = [
            # start, steps, how the viewer ends
            ("background", ["fg"], ("esc", 0)),
            ("foreground", ["stop", "fg"], ("esc", 0)),
            # bash's fg continues only a stopped job: the viewer waits stopped.
            ("foreground", ["stop", "bg", "fg"], ("esc", 0)),
            ("background", ["fg", "stop", "bg", "fg", "stop", "fg"], ("esc", 0)),
            ("long page", ["stop", "bg while building", "fg while building"], ("esc", 0)),
            # bash ends the jobs it leaves stopped with SIGTERM (and SIGCONT).
            ("foreground", ["stop", "bg", "exit"], ("signal", signal.SIGTERM)),
            ("background", ["exit"], ("signal", signal.SIGTERM)),
        ]
        for how, steps, end in rows:
            with self.subTest(start=how, steps=" ".join(steps)):
                self.start_bash()
                self.start_viewer(how)
                for what in steps:
                    self.step(what)
                if end[0] == "esc":
                    self.end_with_esc()
                else:
                    self.assertEqual(self.wait_ended(self.viewer), end)
                self.assertEqual(self.modes(), self.before, "the terminal's modes changed")
                self.wait_until(lambda: process_state(self.viewer) is None, "the viewer is gone")
                self.close_pty()


class HangUp(PtyTest):
    """The terminal hangs up (its master closes) under the viewer as the
    leader of its session, as under `sh -c "exec tomepeek ..."` in a terminal
    window that is closed."""

    def start_leader(self, hup, args, records=100):
        def prepare():
            if hup == "ignored":
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
            elif hup == "blocked":
                signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGHUP})
        return self.spawn([BINARY, *args], prepare, records)

    def fill(self):
        """The terminal's output queue full, so that no frame gets through."""
        os.set_blocking(self.slave, False)
        while True:
            try:
                while True:
                    os.write(self.slave, b"x" * 64)
            except BlockingIOError:
                time.sleep(0.05)  # the kernel moves what waits between its buffers
            try:
                os.write(self.slave, b"x")
            except BlockingIOError:
                break
        os.set_blocking(self.slave, True)

    def until(self, where, pid):
        if where == "idle":
            self.wait_until(lambda: PAGE_END in self.output, "the page is drawn")
        elif where == "during a long page":
            self.wait_until(lambda: cpu_seconds(pid) >= 0.3 or HIDE_CURSOR in self.output,
                            "it is well inside the page")
        elif where == "during a burst of keys":
            self.wait_until(lambda: PAGE_END in self.output, "the page is drawn")
            self.type(PGUP * 300)
        elif where == "with output blocked":
            self.wait_until(lambda: process_state(pid) == "S" and self.is_raw(),
                            "it waits for room for its frame")
        elif where == "at the run-time error prompt":
            self.wait_until(lambda: b"Hit any key to return to system" in self.output,
                            "the run-time error is reported")

    def test_hang_up(self):
        places = {
            "idle": (["help.hlp", "20"], 100),
            # 16,777,215 records of a five-record file: seconds of work.
            "during a long page": (["help.hlp", "16777215"], 5),
            "during a burst of keys": (["help.hlp", "20"], 100),
            "with output blocked": (["help.hlp", "20"], 100),
            "at the run-time error prompt": (["help.hlp", "1E39"], 100),
        }
        endings = {"default": ("signal", signal.SIGHUP), "ignored": ("exit", 1),
                   "blocked": ("exit", 1)}
        for where, (args, records) in places.items():
            for hup, end in endings.items():
                with self.subTest(where=where, sighup=hup):
                    self.open_pty()
                    if where == "with output blocked":
                        self.fill()
                        self.reading = False
                    pid = self.start_leader(hup, args, records)
                    self.until(where, pid)
                    self.close_pty()
                    self.assertEqual(self.wait_ended(pid), end)
                    self.wait_until(lambda: not session_members(pid), "nothing lingers")


if __name__ == "__main__":
    unittest.main()
