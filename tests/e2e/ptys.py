"""What a forked child does to run on a pty as a terminal program does."""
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
