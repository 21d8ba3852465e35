# SPDX-License-Identifier: MIT
"""What a forked child does to run on a pty as a terminal program does, and
what its parent does to learn how an orphan ended."""
import ctypes
import fcntl
import os
import termios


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
