# SPDX-License-Identifier: MIT
"""What a forked child does to run on a pty as a terminal program does, what
its parent does to learn how an orphan ended, how a test reads the pty, and
a whole run of the program on a pty of its own."""
import ctypes
import fcntl
import os
import resource
import select
import signal
import struct
import termios
import time

from harness import BINARY


def take_as_controlling_terminal(slave):
    """In the child: a session of its own, with the pty `slave` as its
    controlling terminal and on its standard handles."""
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    for fd in (0, 1, 2):
        os.dup2(slave, fd)


def become_subreaper():
    """Orphans among this process's descendants come to it, so that how
    they end can be read with waitpid."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(36, 1, 0, 0, 0) != 0:  # PR_SET_CHILD_SUBREAPER
        raise OSError(ctypes.get_errno(), "prctl")


class PtyReading:
    """For a test case that reads the master side of its pty (self.master)
    into self.output. With self.reading off, its waits leave the pty unread,
    as a terminal that stops reading does."""

    def pump(self):
        """What the pty holds now, added to self.output."""
        if self.master is None:
            return self.output
        try:
            while True:
                data = os.read(self.master, 65536)
                if not data:
                    break
                self.output += data
        except (BlockingIOError, OSError):
            pass
        return self.output

    def wait_until(self, condition, what, timeout=30.0):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f"timed out waiting until {what}")
            if self.master is not None and self.reading:
                self.pump()
            time.sleep(0.01)


def window_size(fd, rows=25, columns=80):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def run_on_pty(args, keys, cwd, env, timeout=15, open_files=None):
    """Runs the binary with a new pty as its controlling terminal; gives its
    exit status, all it wrote, and the pty's modes before and after. With
    open_files, the binary starts with only its standard handles open and
    may open no more than that many files in all."""
    master, slave = os.openpty()
    window_size(slave)
    before = termios.tcgetattr(slave)
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            take_as_controlling_terminal(slave)
            os.chdir(cwd)
            if open_files is not None:
                os.closerange(3, os.sysconf("SC_OPEN_MAX"))
                resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
            os.execve(BINARY, [BINARY, *args], env)
        finally:
            os._exit(127)
    output = bytearray()
    pending = list(keys)
    deadline = time.monotonic() + timeout
    status = None
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                try:
                    output += os.read(master, 65536)
                except OSError:
                    break
                continue
            if status is not None:
                break  # gone, and nothing more to read
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                status = code
                continue
            # Nothing comes: the program waits for a key.
            if pending:
                os.write(master, pending.pop(0))
        else:
            os.kill(pid, signal.SIGKILL)
            raise AssertionError("the program did not end on the pty")
        after = termios.tcgetattr(slave)
    finally:
        if status is None:
            _, status = os.waitpid(pid, 0)
        os.close(master)
        os.close(slave)
    return os.waitstatus_to_exitcode(status), bytes(output), before, after
