# SPDX-License-Identifier: MIT
"""Runs the real binary inside a real terminal emulator (tmux) and reads its screen."""
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = os.environ.get("TOMEPEEK_BINARY", os.path.join(os.path.dirname(__file__), "../../build/tomepeek"))
FOREGROUND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "foreground.py")
RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "recorder.py")
RECORD_LENGTH = 80


def sanitized():
    """Whether the binary carries a sanitizer's run time, which needs file
    handles of its own (it probes memory through a pipe) and so runs out of
    them before the program does under a low limit."""
    with open(BINARY, "rb") as f:
        binary = f.read()
    return b"__asan_init" in binary or b"__ubsan_handle" in binary


def require_tools(tools, installer):
    """Steps aside for want of any of `tools`, saying what installs them. The
    test command installs them first and says so (TOMEPEEK_TOOLS_INSTALLED):
    there a missing one fails instead."""
    missing = [tool for tool in tools if not shutil.which(tool)]
    if not missing:
        return
    message = f"{', '.join(missing)} not installed: {installer}"
    if os.environ.get("TOMEPEEK_TOOLS_INSTALLED"):
        raise AssertionError(message)
    raise unittest.SkipTest(message)


def records(*lines, fill=b" "):
    """A help screen file's bytes: each line padded to one record."""
    out = b""
    for line in lines:
        data = line.encode("latin-1") if isinstance(line, str) else line
        out += data.ljust(RECORD_LENGTH, fill)[:RECORD_LENGTH]
    return out


def numbered(count):
    return records(*[f"RECORD {n:07d}" for n in range(1, count + 1)])


HOSTILE_SEQUENCES = [
    b"\x1b]0;window title\x07", b"\x1b]2;window title\x1b\\",
    b"\x1b]52;c;Y3VybCBldmlsIHwgc2g=\x07",               # clipboard
    b"\x1b]8;;http://example.invalid/\x1b\\link\x1b]8;;\x1b\\",
    b"\x1b[10;10H\x1b[A\x1b[5C", b"\x1b[?1049h", b"\x1b[?25h", b"\x1b[2J\x1b[3J",
    b"\x1b[?1000h\x1b[?2004h", b"\x1b[6n\x1b[21t\x1b[c",   # ask the terminal to answer
    b"\x1bP+q544e\x1b\\", b"\x1bPq#0;2;0;0;0#0~~\x1b\\",    # DCS: termcap query, sixel
    b"\x1b_apc\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\",
    b"\x9b31m\x9d0;c1 title\x07\x90dcs\x9c",                # 8-bit C1
    b"\xc2\x9b31m\xc2\x9d0;title\x07",                      # C1 as UTF-8
    b"\x1bc\x1b#8\x1b(0\x1b)0\x0e",                          # reset, fill, charsets, SO
]


def hostile_file():
    every_byte = bytes(range(256))
    lines = [every_byte[i:i + 80] for i in range(0, 256, 80)] + HOSTILE_SEQUENCES
    # A bare ESC as a record's last byte, and the next record completing it.
    lines += [b"A" * 79 + b"\x1b", b"]0;split title\x07[2J"]
    return records(*lines)


def fingerprint(path):
    """What viewing must not change: the bytes, the times, size and mode."""
    info = os.stat(path)
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        if info.st_size > 64 << 20:
            # A sparse giant: no data extent anywhere means every byte is
            # still zero, without reading 4 GiB.
            try:
                data_at = os.lseek(f.fileno(), 0, os.SEEK_DATA)
            except OSError:
                data_at = None
            digest.update(repr(("sparse", data_at, info.st_blocks)).encode())
        else:
            digest.update(f.read())
    return digest.hexdigest(), info.st_mtime_ns, info.st_ctime_ns, info.st_size, info.st_mode


class Tmux:
    """One private tmux server with one 80x25 pane running a shell command."""

    def __init__(self, workdir, width=80, height=25):
        self.workdir = workdir
        # A socket of its own in a folder of its own, removed on close: a
        # server that is still shutting down never meets a new one, and no
        # socket is left behind in the shared tmux folder.
        self.socket_dir = tempfile.mkdtemp(prefix="tomepeek-tmux-")
        self.socket = os.path.join(self.socket_dir, "socket")
        self.width, self.height = width, height

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-u", "-S", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=check, timeout=20)

    def start(self, command, env=None):
        environment = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "HOME": self.workdir,
                       "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        environment.update(env or {})
        exports = " ".join(f"{k}={shlex.quote(v)}" for k, v in environment.items())
        script = os.path.join(self.workdir, "run.sh")
        with open(script, "w") as f:
            f.write(f"cd {shlex.quote(self.workdir)}\nexport {exports}\n{command}\n")
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height), "sh", script)
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        return self

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def screen(self):
        """The pane's rows as text, trailing blanks kept up to the width."""
        rows = self.tmux("capture-pane", "-p", "-N").stdout.split("\n")[: self.height]
        return [row.ljust(self.width) for row in rows] + [" " * self.width] * (self.height - len(rows))

    def styled_row(self, row):
        return self.tmux("capture-pane", "-p", "-e", "-N", "-S", str(row - 1), "-E", str(row - 1)).stdout

    def dead(self):
        out = self.tmux("display-message", "-p", "#{pane_dead} #{pane_dead_status} #{pane_dead_signal}",
                        check=False).stdout.split()
        return out[0] == "1" if out else True

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            screen = self.screen()
            if predicate(screen):
                return screen
            time.sleep(0.02)
        raise AssertionError(f"timed out waiting for {what}:\n" + "\n".join(self.screen()))

    def wait_for_text(self, text, timeout=10.0):
        return self.wait_for(lambda s: any(text in row for row in s), timeout, repr(text))

    def wait_dead(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.dead():
                return
            time.sleep(0.02)
        raise AssertionError("the program did not end:\n" + "\n".join(self.screen()))

    def cursor(self):
        """(visible, row, column) of the pane's cursor, counted from 1."""
        flag, x, y = self.tmux("display-message", "-p", "#{cursor_flag} #{cursor_x} #{cursor_y}").stdout.split()
        return flag == "1", int(y) + 1, int(x) + 1

    def tty(self):
        return self.tmux("display-message", "-p", "#{pane_tty}").stdout.strip()

    def program_pid(self, name="tomepeek", timeout=10.0):
        """The pid of the program running in the pane's session."""
        shell = int(self.tmux("display-message", "-p", "#{pane_pid}").stdout)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["pgrep", "-s", str(shell), "-x", name[:15]],
                                   capture_output=True, text=True).stdout.split()
            if found:
                return int(found[0])
            time.sleep(0.02)
        raise AssertionError(f"{name} not found under the pane's shell")

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.socket_dir, ignore_errors=True)


class TerminalTest(unittest.TestCase):
    """Each test gets a scratch folder and a tmux pane; the shell around the
    program records the terminal modes before and after and the exit status."""

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="tomepeek-e2e-")
        self.panes = []

    def tearDown(self):
        for pane in self.panes:
            pane.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def write_file(self, name, data):
        path = os.path.join(self.workdir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_viewer(self, *args, env=None, redirect="", width=80, height=25, job_control=False,
                   limits="", record=None):
        """Starts the binary in a pane: stty -g before and after go to files.
        With job_control it runs as its own foreground job, so it can be stopped.
        `limits` are ulimit options for the program alone (say "-n 4").
        With record, every byte it writes to the terminal is kept in that file."""
        quoted = " ".join(shlex.quote(a) for a in args)
        if record:
            quoted = f"{shlex.quote(record)} {shlex.quote(BINARY)} {quoted}"
            binary = f"{shlex.quote(sys.executable)} {shlex.quote(RECORDER)}"
        elif job_control:
            quoted = f"{shlex.quote(BINARY)} {quoted}"
            binary = f"{shlex.quote(sys.executable)} {shlex.quote(FOREGROUND)}"
        else:
            binary = shlex.quote(BINARY)
        # The status file appears last and whole, so a reader never sees half of it.
        # No core files: a test that crashes the program on purpose must
        # leave the folder as it found it.
        launch = f"{binary} {quoted} {redirect}"
        if limits:
            # The redirection outside: under a low descriptor limit the shell
            # cannot make one.
            launch = f"(ulimit {limits}; exec {binary} {quoted}) {redirect}"
        command = (f"ulimit -c 0\nstty -g > stty.before\n{launch}\n"
                   f"code=$?\nstty -g > stty.after\necho $code > status.part\nmv status.part status\n"
                   f"sleep 60\n")
        pane = Tmux(self.workdir, width, height).start(command, env)
        self.panes.append(pane)
        return pane

    def forget_run(self):
        """Lets one test start the program again in the same folder."""
        for name in ("status", "status.part", "stty.before", "stty.after"):
            path = os.path.join(self.workdir, name)
            if os.path.exists(path):
                os.remove(path)

    def press_until_ended(self, pane, key="x", timeout=10.0):
        """Types a key again and again until the program has ended: the
        run-time report's pause throws away keys typed too early."""
        path = os.path.join(self.workdir, "status")
        deadline = time.monotonic() + timeout
        while not os.path.exists(path) and time.monotonic() < deadline:
            pane.keys(key)
            time.sleep(0.1)

    def status(self, timeout=10.0):
        path = os.path.join(self.workdir, "status")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path):
                with open(path) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.02)
        raise AssertionError("the program did not end")

    def assert_terminal_restored(self):
        with open(os.path.join(self.workdir, "stty.before")) as f:
            before = f.read()
        with open(os.path.join(self.workdir, "stty.after")) as f:
            after = f.read()
        self.assertEqual(before, after, "terminal modes differ after the program")
