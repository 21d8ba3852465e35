# SPDX-License-Identifier: MIT
"""A real xterm under Xvfb, started the stock way: whatever TERM its entry
gives, the screen must show the PC's palette, read back from a screenshot,
and the keys must still act."""
import collections
import os
import shlex
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, numbered, require_tools

TOOLS = ("Xvfb", "xterm", "xwd", "xwininfo", "xdotool")
LIGHT_GREY, BRIGHT_WHITE, BLACK = (0xAA, 0xAA, 0xAA), (0xFF, 0xFF, 0xFF), (0, 0, 0)
CLOSE = 3  # per channel


def setUpModule():
    require_tools(TOOLS, "scripts/install-deps.sh installs xvfb, xterm, x11-apps, x11-utils and xdotool")


def read_xwd(path):
    """An XWD screenshot as (width, height, pixel(x, y) -> (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks, colour_count = header[14:17], header[19]
    if bits_per_pixel != 32:
        raise AssertionError(f"screenshot of {bits_per_pixel} bits per pixel; Xvfb runs at 24")
    start = header_size + colour_count * 12
    order = "<" if byte_order == 0 else ">"

    def pixel(x, y):
        value = struct.unpack_from(order + "I", data, start + y * bytes_per_line + x * 4)[0]
        return tuple((value & mask) >> ((mask & -mask).bit_length() - 1) for mask in masks)

    return width, height, pixel


def _read_if_there(path):
    """The file's text without its blanks, or "" while it is not there."""
    try:
        with open(path) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


class Xterm:
    """One Xvfb display with one stock xterm of 80x25 running a shell script."""

    BORDER = 2  # xterm's internal border

    def __init__(self, workdir):
        self.workdir = workdir
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp",
                                        "-screen", "0", "800x600x24"], pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number
        self.terminal = None
        self.window = None

    def x(self, *command):
        return subprocess.run(command, env={**os.environ, "DISPLAY": self.display}, capture_output=True,
                              text=True, check=True, timeout=20).stdout

    def start(self, term_name, command):
        script = os.path.join(self.workdir, "run.sh")
        with open(script, "w") as f:
            f.write(f"cd {shlex.quote(self.workdir)}\necho $WINDOWID > window\n{command}\n")
        environment = {"DISPLAY": self.display, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                       "HOME": self.workdir, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        self.terminal = subprocess.Popen(["xterm", "-tn", term_name, "-geometry", "80x25", "-e", "sh", script],
                                         env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        path = os.path.join(self.workdir, "window")
        deadline = time.monotonic() + 10
        while not (shell := _read_if_there(path)):
            if time.monotonic() > deadline:
                raise AssertionError("xterm did not start")
            time.sleep(0.02)
        # The text is drawn in the shell window's one child.
        tree = self.x("xwininfo", "-children", "-id", shell).splitlines()
        children = [line.split()[0] for line in tree if line.strip().startswith("0x")]
        self.window = children[-1]
        # Keys go through XTEST to the window with the focus: xterm ignores
        # synthetic events sent to a window.
        self.x("xdotool", "windowfocus", "--sync", shell)

    def cells(self):
        """cell(row, column) -> its pixels, row by row."""
        path = os.path.join(self.workdir, "shot.xwd")
        with open(path, "wb") as f:
            subprocess.run(["xwd", "-silent", "-id", self.window], stdout=f, check=True, timeout=20,
                           env={**os.environ, "DISPLAY": self.display})
        width, height, pixel = read_xwd(path)
        cell_width = (width - 2 * self.BORDER) // 80
        cell_height = (height - 2 * self.BORDER) // 25

        def cell(row, column):
            left = self.BORDER + (column - 1) * cell_width
            top = self.BORDER + (row - 1) * cell_height
            return tuple(pixel(left + x, top + y) for y in range(cell_height) for x in range(cell_width))

        return cell

    def key(self, name):
        self.x("xdotool", "key", name)

    def close(self):
        for process in (self.terminal, self.server):
            if process and process.poll() is None:
                process.kill()
                process.wait()


def colours(pixels):
    """A cell's colours, commonest first."""
    return [colour for colour, _ in collections.Counter(pixels).most_common()]


def close(colour, wanted):
    return all(abs(a - b) <= CLOSE for a, b in zip(colour, wanted))


class StockXterm(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="tomepeek-xterm-")
        self.xterm = Xterm(self.workdir)
        with open(os.path.join(self.workdir, "help.hlp"), "wb") as f:
            f.write(numbered(60))

    def tearDown(self):
        self.xterm.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def start(self, term_name):
        # Nothing in the environment says what the terminal shows but TERM.
        self.xterm.start(term_name, f"unset COLORTERM STY TMUX\n{shlex.quote(BINARY)} help.hlp 20\n"
                                    "echo $? > status.part\nmv status.part status\nsleep 60")

    def looks(self, cell):
        """The status line's background, the program's name on it and a
        record's text: the colours that stand out in their cells."""
        status, name, record = colours(cell(1, 30)), colours(cell(1, 1)), colours(cell(2, 1))
        text = lambda colours, background: next((c for c in colours if c != background), None)
        return status[0], text(name, status[0]), text(record, record[0]), record[0]

    def palette_shown(self, timeout=10.0):
        """The looks once they are the PC's (the upgrade follows the first
        page by a round trip), or the last ones seen."""
        deadline = time.monotonic() + timeout
        while True:
            cell = self.xterm.cells()
            looks = self.looks(cell)
            wanted = (LIGHT_GREY, BRIGHT_WHITE, LIGHT_GREY, BLACK)
            if all(seen and close(seen, want) for seen, want in zip(looks, wanted)) or time.monotonic() > deadline:
                return looks, cell

    def status(self, timeout=10.0):
        path = os.path.join(self.workdir, "status")
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end")
            time.sleep(0.02)
        with open(path) as f:
            return int(f.read())

    def wait_for_row(self, row, pixels, changed, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            cell = self.xterm.cells()
            now = [cell(row, column) for column in range(1, 15)]
            if (now != pixels) == changed:
                return now
            time.sleep(0.05)
        raise AssertionError(f"row {row} {'never changed' if changed else 'did not come back'}")

    def test_the_pc_palette_whatever_the_entry_says(self):
        for term_name in ("xterm", "xterm-256color"):
            with self.subTest(tn=term_name):
                self.xterm.close()
                self.xterm = Xterm(self.workdir)
                for name in ("status", "window"):
                    if os.path.exists(os.path.join(self.workdir, name)):
                        os.remove(os.path.join(self.workdir, name))
                self.start(term_name)
                (status, name, record, background), cell = self.palette_shown()
                for what, seen, wanted in (("status line", status, LIGHT_GREY), ("name", name, BRIGHT_WHITE),
                                           ("record text", record, LIGHT_GREY), ("page", background, BLACK)):
                    self.assertTrue(seen and close(seen, wanted), f"{what}: {seen} where {wanted} is due")
                # PgUp and Esc act through the same terminal.
                first = [cell(2, column) for column in range(1, 15)]
                self.xterm.key("space")
                self.wait_for_row(2, first, changed=True)
                self.xterm.key("Prior")
                self.wait_for_row(2, first, changed=False)
                self.xterm.key("Escape")
                self.assertEqual(self.status(), 0)


if __name__ == "__main__":
    unittest.main()
