# SPDX-License-Identifier: MIT
"""Two terminals' readings of one screen, cell by cell, in one form.

A cell is (character, foreground, background, attributes). Colours are RGB
triples, or "default" for the terminal's own colour: a palette index means
the same RGB whichever terminal stored it and whichever form the program
sent it in (the 16 colours given the PC's VGA values of the same names, the
256-colour cube and grey ramp computed, direct colour as it is).

tmux's reading comes from tmux itself drawing the pane on a client terminal
that makes it paint every cell. capture-pane alone cannot be the reading: it
leaves out erased cells at a row's end, and with them the background they
were erased in. Its cells still check the drawing: where it shows a cell,
the drawing must show the same.
"""
import fcntl
import json
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import termios
import time
import unicodedata

import ansi

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN_SCRIPT = os.path.join(HERE, "..", "xterm", "screen.js")

DEFAULT = "default"


def palette_rgb(index):
    """A terminal's colour number as RGB: 0-15 in the PC's VGA values of the
    colours of the same names, above that xterm's cube and grey ramp."""
    if index < 16:
        value = ansi.PALETTE[ansi.PC_OF_ANSI[index % 8] + (8 if index >= 8 else 0)]
    else:
        value = ansi.indexed_colour(index)
    return value >> 16 & 255, value >> 8 & 255, value & 255


BLANK = (" ", DEFAULT, DEFAULT, frozenset())

# SGR codes that set or clear attributes, by attribute name.
SETS = {1: "bold", 2: "dim", 3: "italic", 4: "underline", 5: "blink", 7: "inverse", 8: "invisible",
        9: "strikethrough", 53: "overline"}
CLEARS = {22: {"bold", "dim"}, 23: {"italic"}, 24: {"underline"}, 25: {"blink"}, 27: {"inverse"},
          28: {"invisible"}, 29: {"strikethrough"}, 55: {"overline"}}


def char_width(ch):
    if unicodedata.combining(ch):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in "WF" else 1


class Drawing:
    """The cells a stream of cursor moves, SGR and text leaves; strict:
    any other sequence is an error, since only tmux's drawing and its
    capture are read here."""

    CSI = re.compile(r"\x1b\[([0-9;:?>]*)([@-~])")

    def __init__(self, rows, columns):
        self.rows, self.columns = rows, columns
        self.cells = [[BLANK] * columns for _ in range(rows)]
        self.written = set()  # (row, column) of every cell the stream wrote
        self.row = self.column = 0
        self.pending_wrap = False
        self.reset_style()

    def reset_style(self):
        self.fg = self.bg = DEFAULT
        self.attributes = set()

    def feed(self, text):
        i = 0
        while i < len(text):
            ch = text[i]
            if ch == "\x1b":
                match = self.CSI.match(text, i)
                if not match:
                    raise ValueError(f"unexpected escape {text[i:i + 12]!r}")
                self._csi(match.group(1), match.group(2))
                i = match.end()
                continue
            if ch == "\r":
                self.column, self.pending_wrap = 0, False
            elif ch == "\n":
                self.row, self.pending_wrap = min(self.row + 1, self.rows - 1), False
            elif ch < " ":
                raise ValueError(f"unexpected control {ch!r}")
            else:
                self._put(ch)
            i += 1
        return self

    def _put(self, ch):
        width = char_width(ch)
        if width == 0:
            if self.column > 0:
                char, fg, bg, attributes = self.cells[self.row][self.column - 1]
                self.cells[self.row][self.column - 1] = (char + ch, fg, bg, attributes)
            return
        if self.pending_wrap:  # the drawing's terminal wraps late, as xterm does
            self.row, self.column = min(self.row + 1, self.rows - 1), 0
            self.pending_wrap = False
        cell = (ch, self.fg, self.bg, frozenset(self.attributes))
        self.cells[self.row][self.column] = cell
        self.written.add((self.row, self.column))
        if width == 2 and self.column + 1 < self.columns:
            self.cells[self.row][self.column + 1] = ("", *cell[1:])
            self.written.add((self.row, self.column + 1))
        if self.column + width >= self.columns:
            self.pending_wrap = True
        else:
            self.column += width

    def _csi(self, body, final):
        if body[:1] in ("?", ">"):
            return  # modes and requests: nothing on the screen
        if final == "H":
            numbers = [int(p) if p else 1 for p in body.split(";")] if body else []
            row, column = (numbers + [1, 1])[:2]
            self.row, self.column = min(row, self.rows) - 1, min(column, self.columns) - 1
            self.pending_wrap = False
        elif final == "J" and body == "2":
            self.cells = [[BLANK] * self.columns for _ in range(self.rows)]
            self.written.clear()
        elif final == "m":
            self._sgr([int(p) if p else 0 for p in re.split("[;:]", body)] if body else [0])
        else:
            raise ValueError(f"unexpected sequence ESC [{body}{final}")

    def _sgr(self, codes):
        while codes:
            code = codes.pop(0)
            if code == 0:
                self.reset_style()
            elif code in SETS:
                self.attributes.add(SETS[code])
            elif code in CLEARS:
                self.attributes -= CLEARS[code]
            elif code in (38, 48):
                colour = self._extended_colour(codes)
                if code == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            elif 30 <= code <= 37 or 90 <= code <= 97:
                self.fg = palette_rgb(code - 30 if code < 90 else code - 82)
            elif 40 <= code <= 47 or 100 <= code <= 107:
                self.bg = palette_rgb(code - 40 if code < 100 else code - 92)
            elif code == 39:
                self.fg = DEFAULT
            elif code == 49:
                self.bg = DEFAULT
            else:
                raise ValueError(f"unexpected SGR {code}")

    @staticmethod
    def _extended_colour(codes):
        kind = codes.pop(0)
        if kind == 5:
            return palette_rgb(codes.pop(0))
        if kind == 2:
            rgb = tuple(codes[:3])
            del codes[:3]
            return rgb
        raise ValueError(f"unexpected colour form {kind}")


def parse_capture(text, rows, columns):
    """capture-pane -p -e output: one line per row, SGR state carried on
    from line to line as tmux writes it."""
    drawing = Drawing(rows, columns)
    for row, line in enumerate(text.split("\n")[:rows]):
        drawing.row, drawing.column, drawing.pending_wrap = row, 0, False
        drawing.feed(line)
    return drawing


# A terminal on which tmux has to paint every cell itself: no erase, no
# repeat, no scrolling region; late wrap so the bottom right cell is drawn.
CLIENT_TERMINFO = r"""tomepeek-judge|a plain terminal on which tmux paints every cell,
	am, xenl, Tc,
	colors#256, cols#80, lines#25, pairs#65536,
	blink=\E[5m, bold=\E[1m, civis=\E[?25l, clear=\E[H\E[2J,
	cnorm=\E[?25h, cup=\E[%i%p1%d;%p2%dH, dim=\E[2m, invis=\E[8m,
	rev=\E[7m, setab=\E[48;5;%p1%dm, setaf=\E[38;5;%p1%dm,
	sgr0=\E[0m, sitm=\E[3m, smso=\E[7m, smul=\E[4m, smxx=\E[9m, Smol=\E[53m,
"""
CLIENT_CLEAR = b"\x1b[H\x1b[2J"


def client_terminfo(folder):
    """Compiles the client's terminfo entry into folder; gives TERMINFO."""
    directory = os.path.join(folder, "terminfo")
    if not os.path.isdir(directory):
        source = os.path.join(folder, "judge.ti")
        with open(source, "w") as f:
            f.write(CLIENT_TERMINFO)
        subprocess.run(["tic", "-x", "-o", directory, source], check=True, capture_output=True)
    return directory


class Reading:
    def __init__(self, cells, cursor):
        self.cells, self.cursor = cells, cursor  # cursor: (visible, row, column), from 0


def tmux_reading(pane, timeout=10.0):
    capture = parse_capture(pane.tmux("capture-pane", "-p", "-e", "-N").stdout, pane.height, pane.width)
    flag, x, y = pane.tmux("display-message", "-p", "#{cursor_flag} #{cursor_x} #{cursor_y}").stdout.split()
    cells = _tmux_drawing(pane, capture, timeout)
    return Reading(cells, (flag == "1", int(y), int(x)))


def _agrees_with_capture(drawing, capture):
    return all(drawing.cells[r][c] == capture.cells[r][c] for r, c in capture.written)


def _tmux_drawing(pane, capture, timeout):
    pane.tmux("set-option", "-g", "status", "off")
    pane.tmux("set-option", "-g", "window-size", "manual")  # a client must not resize the pane
    session = pane.tmux("display-message", "-p", "#{session_name}").stdout.strip()
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": pane.workdir,
                   "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "tomepeek-judge",
                   "TERMINFO": client_terminfo(pane.workdir)}
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvpe("tmux", ["tmux", "-u", "-S", pane.socket, "attach-session", "-t", session],
                       environment)
        finally:
            os._exit(127)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", pane.height, pane.width, 0, 0))
    output = bytearray()
    try:
        # tmux writes a redraw whole; once one has painted every cell and
        # shows what the capture shows, detaching cannot cut it short.
        deadline = time.monotonic() + timeout
        while True:
            if select.select([master], [], [], 0.05)[0]:
                try:
                    output += os.read(master, 65536)
                except OSError:
                    raise AssertionError(f"tmux's client ended: {bytes(output)!r}") from None
                drawing = _drawn(output, pane)
                complete = len(drawing.written) == pane.height * pane.width
                if complete and _agrees_with_capture(drawing, capture):
                    break
            if time.monotonic() > deadline:
                raise AssertionError("tmux's drawing of the pane never agreed with its capture:\n" +
                                     difference(_drawn(output, pane), capture.cells, "drawn", "captured"))
        pane.tmux("detach-client", "-s", session)
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            output += data
    finally:
        os.close(master)
        os.waitpid(pid, 0)
    # The client's last clear belongs to its ending; the pane is what came before.
    ending = output.rfind(CLIENT_CLEAR)
    if ending < 0:
        raise AssertionError(f"tmux's client ended without its closing clear: {bytes(output)!r}")
    return _drawn(output[:ending], pane).cells


def _drawn(output, pane):
    text = bytes(output).decode("utf-8", errors="replace")
    # A sequence cut off at the end of what has arrived so far waits for the rest.
    cut = text.rfind("\x1b")
    if cut >= 0 and not Drawing.CSI.match(text, cut):
        text = text[:cut]
    return Drawing(pane.height, pane.width).feed(text)


def xterm_modules():
    """The folder of xterm.js's node modules, or None when not installed."""
    configured = os.environ.get("TOMEPEEK_XTERM_MODULES")
    if configured:
        return configured
    for candidate in (os.path.join(HERE, "..", "..", "build", "tests", "xterm", "node_modules"),
                      os.path.join(HERE, "..", "xterm", "node_modules")):
        if os.path.isdir(os.path.join(candidate, "@xterm", "headless")):
            return os.path.abspath(candidate)
    return None


def xterm_reading(record_path, rows=25, columns=80):
    node = shutil.which("node")
    result = subprocess.run([node, SCREEN_SCRIPT, record_path, str(columns), str(rows)],
                            capture_output=True, text=True, timeout=60, check=True,
                            env={**os.environ, "NODE_PATH": xterm_modules()})
    dump = json.loads(result.stdout)

    def colour(value):
        if value["mode"] == DEFAULT:
            return DEFAULT
        return tuple(value["rgb"]) if value["mode"] == "rgb" else palette_rgb(value["index"])

    cells = [[(cell["char"] if cell["width"] else "", colour(cell["fg"]), colour(cell["bg"]),
               frozenset(cell["attributes"])) for cell in row] for row in dump["screen"]]
    cursor = dump["cursor"]
    # Right after the last column xterm.js counts the cursor one past it (a
    # wrap pending, or with autowrap off the cell the next glyph replaces);
    # tmux counts the last column. Both put the next glyph in that column.
    return Reading(cells, (cursor["visible"], cursor["y"], min(cursor["x"], columns - 1)))


def describe(cell):
    char, fg, bg, attributes = cell

    def colour(value):
        return value if value == DEFAULT else "#%02X%02X%02X" % value

    return f"{char!r} {colour(fg)} on {colour(bg)} {' '.join(sorted(attributes))}".rstrip()


def difference(first, second, first_name, second_name, limit=12):
    """Rows and columns counted from 1."""
    first_cells = first.cells if hasattr(first, "cells") else first
    second_cells = second.cells if hasattr(second, "cells") else second
    lines = [f"row {r + 1} column {c + 1}: {first_name} {describe(a)}, {second_name} {describe(b)}"
             for r, (row_a, row_b) in enumerate(zip(first_cells, second_cells))
             for c, (a, b) in enumerate(zip(row_a, row_b)) if a != b]
    more = [f"... and {len(lines) - limit} more"] if len(lines) > limit else []
    return "\n".join(lines[:limit] + more)
