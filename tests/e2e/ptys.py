# SPDX-License-Identifier: MIT
"""What a forked child does to run on a pty as a terminal program does, what
its parent does to learn how an orphan ended, and how a test reads the pty."""
import ctypes
import fcntl
import os
import termios
import time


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
