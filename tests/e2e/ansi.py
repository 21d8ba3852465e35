# SPDX-License-Identifier: MIT
"""Reads terminal output the strict way: a small ECMA-48 tokenizer that knows
only what the renderer sends, and a tiny screen built from those tokens."""
import unicodedata

ESC = 0x1B

# The sequences the renderer and the terminal's start and end strings may
# send. CSI: cursor address and moves, clear, erase line, colours, and a few
# private modes (keypad, autowrap, cursor blink, cursor visibility); C0: BEL
# and the moves CR, LF and BS.
PRIVATE_MODES = {"1", "7", "12", "25"}
# The PC text screen's colours (VGA), by colour number: what the viewer's
# colours must look like, whatever form the terminal gets them in.
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
# Two-byte escapes of terminfo strings: G0 to ASCII (in sgr0), keypad
# application and normal mode (smkx, rmkx).
PLAIN_ESCAPES = {b"\x1b(B", b"\x1b=", b"\x1b>"}


def tokens(data):
    """(kind, bytes) pairs. Kinds: csi, esc, string (OSC/DCS/APC/PM/SOS),
    c0, c1, text, bad-utf8."""
    out = []
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b == ESC:
            if i + 1 >= n:
                out.append(("esc", data[i:]))
                break
            nxt = data[i + 1]
            if nxt == ord("["):
                j = i + 2
                while j < n and 0x30 <= data[j] <= 0x3F:
                    j += 1
                while j < n and 0x20 <= data[j] <= 0x2F:
                    j += 1
                if j < n and 0x40 <= data[j] <= 0x7E:
                    out.append(("csi", data[i:j + 1]))
                    i = j + 1
                else:
                    out.append(("esc", data[i:j + 1]))
                    i = j + 1
                continue
            if nxt in b"]PX^_":
                end = _string_end(data, i + 2)
                out.append(("string", data[i:end]))
                i = end
                continue
            j = i + 1
            while j < n and 0x20 <= data[j] <= 0x2F:
                j += 1
            out.append(("esc", data[i:j + 1]))
            i = j + 1
            continue
        if b < 0x20 or b == 0x7F:
            out.append(("c0", data[i:i + 1]))
            i += 1
            continue
        j = i
        while j < n and data[j] >= 0x20 and data[j] != 0x7F:
            j += 1
        chunk = data[i:j]
        try:
            text = chunk.decode("utf-8")
        except UnicodeDecodeError as error:
            good = chunk[:error.start]
            if good:
                out.append(("text", good))
            out.append(("bad-utf8", chunk[error.start:error.end]))
            i += error.end
            continue
        # Already decoded: C1 controls show up as code points 0x80-0x9F.
        out.append(("text", chunk))
        i = j
    return out


def _string_end(data, start):
    for j in range(start, len(data)):
        if data[j] == 0x07:
            return j + 1
        if data[j] == ESC and j + 1 < len(data) and data[j + 1] == ord("\\"):
            return j + 2
    return len(data)


def indexed_colour(index):
    """xterm's 256 colours past the theme's 16: a 6x6x6 cube, a grey ramp."""
    if index >= 232:
        return (8 + 10 * (index - 232)) * 0x010101
    steps = (0, 95, 135, 175, 215, 255)
    cube = index - 16
    return steps[cube // 36] << 16 | steps[cube // 6 % 6] << 8 | steps[cube % 6]


def pc_colour(rgb):
    """The PC colour number a shown colour stands for, or None when it is
    near none of them (the 256-colour cube comes within ten steps)."""
    if rgb is None:
        return None
    for number, colour in enumerate(PALETTE):
        if all(abs((rgb >> shift & 255) - (colour >> shift & 255)) <= 10 for shift in (16, 8, 0)):
            return number
    return None


def sgr_changes(codes, defaults=False):
    """What one SGR sequence sets, in order: (name, value) pairs. Colours
    come as ("fg"|"bg", (form, 0xRRGGBB)), form being "sixteen", "indexed"
    or "direct", the sixteen shown in the PC's palette; ("fg"|"bg", None)
    is the default colour (39, 49: only with `defaults`, as the renderer
    never sends them). Raises ValueError on anything else, 256-colour theme
    colours (0-15) included."""
    changes = []
    i = 0
    while i < len(codes):
        code = codes[i]
        if code in (38, 48):
            layer = "fg" if code == 38 else "bg"
            if codes[i + 1:i + 2] == [5] and i + 2 < len(codes) and 16 <= codes[i + 2] <= 255:
                changes.append((layer, ("indexed", indexed_colour(codes[i + 2]))))
                i += 3
            elif (codes[i + 1:i + 2] == [2] and i + 4 < len(codes)
                  and all(0 <= c <= 255 for c in codes[i + 2:i + 5])):
                r, g, b = codes[i + 2:i + 5]
                changes.append((layer, ("direct", r << 16 | g << 8 | b)))
                i += 5
            else:
                raise ValueError(f"extended colour {codes[i:]}")
            continue
        if code == 0:
            changes.append(("reset", None))
        elif code in (1, 22):
            changes.append(("bold", code == 1))
        elif code in (5, 25):
            changes.append(("blink", code == 5))
        elif code in (7, 27):
            changes.append(("reverse", code == 7))
        elif code in (39, 49) and defaults:
            changes.append(("fg" if code == 39 else "bg", None))
        elif 30 <= code <= 37 or 90 <= code <= 97 or 40 <= code <= 47 or 100 <= code <= 107:
            layer = "fg" if code % 100 < 40 or 90 <= code <= 97 else "bg"
            bright = 8 if code >= 90 else 0
            number = PC_OF_ANSI[code % 10] + bright
            changes.append((layer, ("sixteen", PALETTE[number])))
        else:
            raise ValueError(f"rendition {code}")
        i += 1
    return changes


def _csi_problem(seq):
    body, final = seq[2:-1].decode("latin-1"), chr(seq[-1])
    if final in "hl":
        if body.startswith("?") and all(p in PRIVATE_MODES for p in body[1:].split(";")):
            return None
        return f"mode change {seq!r}"
    if any(c not in "0123456789;" for c in body):
        return f"unexpected CSI {seq!r}"
    if final in "HABCD":
        return None
    if final == "J":
        return None if body in ("", "0", "2") else f"clear {seq!r}"
    if final == "K":
        return None if body in ("", "0") else f"erase {seq!r}"
    if final == "m":
        codes = [int(p) if p else 0 for p in body.split(";")]
        try:
            sgr_changes(codes)
        except ValueError:
            return f"SGR {seq!r}"
        return None
    return f"unexpected CSI {seq!r}"


MOVES = {b"\r", b"\n", b"\b"}

# The program's questions about the terminal's colours, asked once after the
# first page: XTGETTCAP for RGB, Tc and colors, a direct colour read back
# with DECRQSS on SGR, DA1.
QUESTIONS = {b"\x1bP+q524742;5463;636F6C6F7273\x1b\\", b"\x1b[48;2;1;2;3m", b"\x1bP$qm\x1b\\",
             b"\x1b[c"}


def questions(data):
    """The colour questions in the output, in order."""
    return [seq for kind, seq in tokens(data) if kind in ("string", "csi") and seq in QUESTIONS]


def problems(data):
    """Everything in the output that the renderer would never send."""
    found = []
    for kind, seq in tokens(data):
        if seq in QUESTIONS:
            continue
        if kind == "csi":
            problem = _csi_problem(seq)
            if problem:
                found.append(problem)
        elif kind == "esc":
            if seq not in PLAIN_ESCAPES:
                found.append(f"escape {seq!r}")
        elif kind == "string":
            found.append(f"control string {seq[:40]!r}")
        elif kind == "c0":
            if seq == b"\x07" or seq in MOVES:
                continue
            found.append(f"C0 control {seq!r}")
        elif kind == "bad-utf8":
            found.append(f"malformed UTF-8 {seq!r}")
        elif kind == "text":
            text = seq.decode("utf-8")
            for ch in text:
                if unicodedata.category(ch) in ("Cc", "Cf", "Cs", "Co", "Cn"):
                    found.append(f"non-printable {ch!r} in text")
    return found


def bells(data):
    return sum(1 for kind, seq in tokens(data) if kind == "c0" and seq == b"\x07")


def cursor_shown_at_end(data):
    """True when the last cursor visibility change shows it."""
    shown = None
    for kind, seq in tokens(data):
        if kind == "csi" and seq[-1:] in (b"h", b"l") and b"25" in seq[2:-1].split(b";"):
            shown = seq.endswith(b"h")
    return shown is not False


PLAIN = (None, None, False, False, False)  # foreground, background, bold, reverse, blink


class Screen:
    """Characters and how they look, as a VT100-style terminal keeps them:
    autowrap on until `CSI ? 7 l`, the cursor hanging at the last column
    after a character lands there and wrapping only with the next one (the
    column then reads columns + 1); LF moves down (scrolling at the bottom)
    and keeps the column, CR goes to column 1, BS one left. A look is
    (foreground, background, bold, reverse, blink), a colour being
    (form, 0xRRGGBB) or None for the terminal's default. Erasing gives the
    current background where the terminal erases in it (bce: xterm, tmux),
    else the default one (GNU screen). Output may be fed in pieces: a
    sequence cut short waits for the rest."""

    def __init__(self, rows=25, columns=80, erases_in_background=True):
        self.rows, self.columns = rows, columns
        self.erases_in_background = erases_in_background
        self.look = PLAIN
        self.cells = [[" "] * columns for _ in range(rows)]
        self.looks = [[PLAIN] * columns for _ in range(rows)]
        self.row = self.column = 1
        self.autowrap = True
        self._rest = b""

    def _blank_look(self):
        return (None, self.look[1] if self.erases_in_background else None, False, False, False)

    def feed(self, data):
        data = self._rest + data
        self._rest = b""
        cut = _unfinished_tail(data)
        data, self._rest = data[:cut], data[cut:]
        for kind, seq in tokens(data):
            if kind == "csi":
                self._csi(seq)
            elif kind == "c0":
                self._control(seq)
            elif kind == "text":
                for ch in seq.decode("utf-8"):
                    self._put(ch)
        return self

    def _control(self, seq):
        if seq == b"\r":
            self.column = 1
        elif seq == b"\n":
            self._line_feed()
        elif seq == b"\b":
            self.column = max(min(self.column, self.columns) - 1, 1)

    def _line_feed(self):
        if self.row == self.rows:
            self.cells = self.cells[1:] + [[" "] * self.columns]
            self.looks = self.looks[1:] + [[self._blank_look()] * self.columns]
        else:
            self.row += 1

    def _put(self, ch):
        if self.column > self.columns:
            self.column = 1
            self._line_feed()
        self.cells[self.row - 1][self.column - 1] = ch
        self.looks[self.row - 1][self.column - 1] = self.look
        if self.column < self.columns or self.autowrap:
            self.column += 1

    def _erase(self, row, start):
        blank = self._blank_look()
        self.cells[row][start:] = [" "] * (self.columns - start)
        self.looks[row][start:] = [blank] * (self.columns - start)

    def _csi(self, seq):
        body, final = seq[2:-1].decode("latin-1"), chr(seq[-1])
        if body.startswith("?"):
            if "7" in body[1:].split(";") and final in "hl":
                self.autowrap = final == "h"
                self.column = min(self.column, self.columns)
            return
        params = [int(p) if p.isdigit() else 0 for p in body.split(";")] if body else []
        count = max(params[0], 1) if params else 1
        if final == "H":
            row = params[0] if params and params[0] else 1
            column = params[1] if len(params) > 1 and params[1] else 1
            self.row, self.column = min(row, self.rows), min(column, self.columns)
        elif final == "A":
            self.row = max(self.row - count, 1)
        elif final == "B":
            self.row = min(self.row + count, self.rows)
        elif final == "C":
            self.column = min(self.column + count, self.columns)
        elif final == "D":
            self.column = max(min(self.column, self.columns) - count, 1)
        elif final == "J":
            # From the cursor to the end (vt100's clear, after CSI H), or all.
            whole = bool(params) and params[0] == 2
            start = 0 if whole else self.row - 1
            if not whole:
                self._erase(start, min(self.column, self.columns) - 1)
                start += 1
            for row in range(start, self.rows):
                self._erase(row, 0)
        elif final == "K":
            self._erase(self.row - 1, min(self.column, self.columns) - 1)
        elif final == "m":
            self._sgr(params or [0])

    def _sgr(self, codes):
        foreground, background, bold, reverse, blink = self.look
        for name, value in sgr_changes(codes, defaults=True):
            if name == "reset":
                foreground, background, bold, reverse, blink = PLAIN
            elif name == "fg":
                foreground = value
            elif name == "bg":
                background = value
            elif name == "bold":
                bold = value
            elif name == "reverse":
                reverse = value
            elif name == "blink":
                blink = value
        self.look = (foreground, background, bold, reverse, blink)

    def lines(self):
        return ["".join(row) for row in self.cells]

    def snapshot(self):
        """The cells as rows of (character, look) pairs."""
        return [list(zip(chars, looks)) for chars, looks in zip(self.cells, self.looks)]


def _unfinished_tail(data):
    """Where a sequence or character that the data cuts short begins."""
    start = data.rfind(b"\x1b")
    if start >= 0:
        kind, seq = tokens(data[start:])[0]
        if start + len(seq) == len(data) and _cut_short(kind, seq):
            return start
    for i in range(len(data) - 1, max(len(data) - 4, -1), -1):
        byte = data[i]
        if byte & 0xC0 == 0xC0:
            needed = 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
            return i if len(data) - i < needed else len(data)
        if byte & 0xC0 != 0x80:
            break
    return len(data)


def _cut_short(kind, seq):
    if kind == "string":
        return not (seq.endswith(b"\x07") or seq.endswith(b"\x1b\\"))
    if kind != "esc":
        return False
    if len(seq) == 1:
        return True
    if seq[1:2] == b"[":
        return len(seq) == 2 or not 0x40 <= seq[-1] <= 0x7E
    return 0x20 <= seq[-1] <= 0x2F


def styled_row(text, columns=80):
    """The cells of one row as tmux's capture-pane -e gives it: (character,
    look) pairs."""
    screen = Screen(1, columns).feed(text.rstrip("\n").encode())
    return list(zip(screen.cells[0], screen.looks[0]))
