# SPDX-License-Identifier: MIT
"""Runs a program on a pty of its own and passes everything between it and
the terminal around it unchanged, keeping a copy of every byte it wrote.

    recorder.py OUTPUT_FILE PROGRAM [ARGUMENTS...]

The outer terminal is put in raw mode, so the bytes it gets are the ones the
program's own line discipline let out; the program starts with the outer
terminal's modes and size. Exits as a shell reports the program's end."""
import fcntl
import os
import select
import sys
import termios
import tty

from ptys import take_as_controlling_terminal


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def main():
    record_path, program = sys.argv[1], sys.argv[2:]
    outer = sys.stdin.fileno()
    modes = termios.tcgetattr(outer)
    size = fcntl.ioctl(outer, termios.TIOCGWINSZ, b"\0" * 8)
    master, slave = os.openpty()
    termios.tcsetattr(slave, termios.TCSANOW, modes)
    fcntl.ioctl(slave, termios.TIOCSWINSZ, size)
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            take_as_controlling_terminal(slave)
            os.close(slave)
            os.execvp(program[0], program)
        finally:
            os._exit(127)
    os.close(slave)
    record = os.open(record_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    tty.setraw(outer)
    watched = [master, outer]
    try:
        while True:
            ready, _, _ = select.select(watched, [], [])
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:  # EIO: the program and all it started are gone
                    break
                if not data:
                    break
                # The record first: whatever the terminal shows, the record has.
                write_all(record, data)
                write_all(sys.stdout.fileno(), data)
            if outer in ready:
                keys = os.read(outer, 4096)
                if keys:
                    write_all(master, keys)
                else:
                    watched.remove(outer)
    finally:
        termios.tcsetattr(outer, termios.TCSAFLUSH, modes)
        os.close(record)
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
