# SPDX-License-Identifier: MIT
"""A program in a pseudo-terminal of its own, which is its controlling
terminal (so /dev/tty is the pty), timed from the master side."""
import errno
import fcntl
import os
import select
import signal
import struct
import termios
import time

now = time.perf_counter


def clean_env():
    return {
        "TERM": "xterm-256color",
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "PATH": "/usr/bin:/bin",
        "HOME": "/nonexistent",
        "LESSHISTFILE": "-",
    }


class Session:
    def __init__(self, argv, cwd, rows=25, columns=80, env=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        environment = env or clean_env()
        self.poller = select.poll()
        self.poller.register(self.master, select.POLLIN)
        self.ended = False
        name = os.ttyname(slave)
        os.set_inheritable(slave, False)
        # posix_spawn (vfork and exec) keeps the driver's own size out of the
        # figures; the new session leader opens the pty, which makes it the
        # controlling terminal.
        actions = [(os.POSIX_SPAWN_OPEN, fd, name, os.O_RDWR, 0) for fd in (0, 1, 2)]
        cwd_before = os.getcwd()
        os.chdir(cwd)
        try:
            self.started = now()
            self.pid = os.posix_spawn(argv[0], argv, environment, file_actions=actions,
                                      setsid=True)
        finally:
            os.chdir(cwd_before)
        os.close(slave)

    def _read(self, timeout):
        """Bytes that come within timeout seconds; None at the end."""
        if not self.poller.poll(timeout * 1000):
            return b""
        try:
            data = os.read(self.master, 1 << 16)
        except OSError as e:
            if e.errno != errno.EIO:
                raise
            data = b""
        if not data:
            self.ended = True
            return None
        return data

    def output(self, quiet=0.03, first_timeout=60.0):
        """Reads until the program has been silent for `quiet` seconds after
        its first byte (or has ended). Returns (bytes, time of the last byte)."""
        got = bytearray()
        last = None
        deadline = now() + first_timeout
        while not self.ended:
            wait = quiet if got else max(0.0, deadline - now())
            data = self._read(wait)
            if data is None:
                break
            if not data:
                if got or now() >= deadline:
                    break
                continue
            last = now()
            got += data
        return bytes(got), last

    def until_end(self, timeout=120.0):
        got = bytearray()
        last = None
        deadline = now() + timeout
        while not self.ended and now() < deadline:
            data = self._read(1.0)
            if data is None:
                break
            if data:
                last = now()
                got += data
        return bytes(got), last

    def send(self, data):
        t = now()
        os.write(self.master, data)
        return t

    def proc(self, name):
        with open(f"/proc/{self.pid}/{name}") as f:
            return f.read()

    def status_field(self, field):
        for line in self.proc("status").splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
        return None

    def cpu_ns(self):
        return int(self.proc("schedstat").split()[0])

    def state(self):
        stat = self.proc("stat")
        return stat[stat.rindex(")") + 2]

    def wchan(self):
        try:
            return self.proc("wchan")
        except OSError:
            return "?"

    def close(self, quit_key=None, timeout=2.0):
        """Leaves with quit_key, or at once by SIGKILL without one."""
        if quit_key is None:
            timeout = 0
        elif not self.ended:
            try:
                os.write(self.master, quit_key)
            except OSError:
                pass
        deadline = now() + timeout
        while now() < deadline:
            done, _ = os.waitpid(self.pid, os.WNOHANG)
            if done:
                break
            self._read(0.01) if not self.ended else time.sleep(0.005)
        else:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
        os.close(self.master)
