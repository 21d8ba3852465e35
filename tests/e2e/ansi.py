"""Reads terminal output the strict way: a small ECMA-48 tokenizer that knows
only what the renderer sends, and a tiny screen built from those tokens."""
import unicodedata

ESC = 0x1B

# The sequences the renderer and the terminal's start and end strings may
# send. CSI: cursor address, clear, erase line, colours, and a few private
# modes (keypad, autowrap, cursor blink, cursor visibility).
PRIVATE_MODES = {"1", "7", "12", "25"}
SGR_CODES = {0, 1, 5, 22, 25, *range(30, 38), *range(40, 48), *range(90, 98)}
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


def _csi_problem(seq):
    body, final = seq[2:-1].decode("latin-1"), chr(seq[-1])
    if final in "hl":
        if body.startswith("?") and all(p in PRIVATE_MODES for p in body[1:].split(";")):
            return None
        return f"mode change {seq!r}"
    if any(c not in "0123456789;" for c in body):
        return f"unexpected CSI {seq!r}"
    if final == "H":
        return None
    if final == "J":
        return None if body == "2" else f"clear {seq!r}"
    if final == "K":
        return None if body in ("", "0") else f"erase {seq!r}"
    if final == "m":
        codes = [int(p) if p else 0 for p in body.split(";")]
        bad = [c for c in codes if c not in SGR_CODES]
        return None if not bad else f"SGR {seq!r}"
    return f"unexpected CSI {seq!r}"


def problems(data, allow_line_ends=False):
    """Everything in the output that the renderer would never send."""
    found = []
    for kind, seq in tokens(data):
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
            if seq == b"\x07" or (allow_line_ends and seq in (b"\r", b"\n")):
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


class Screen:
    """Characters only, autowrap off, as the renderer drives its terminal.
    Line ends are taken (for reports written around the screen)."""

    def __init__(self, rows=25, columns=80):
        self.rows, self.columns = rows, columns
        self.cells = [[" "] * columns for _ in range(rows)]
        self.row = self.column = 1

    def feed(self, data):
        for kind, seq in tokens(data):
            if kind == "csi":
                self._csi(seq)
            elif kind == "c0" and seq == b"\r":
                self.column = 1
            elif kind == "c0" and seq == b"\n":
                if self.row == self.rows:
                    self.cells = self.cells[1:] + [[" "] * self.columns]
                else:
                    self.row += 1
            elif kind == "text":
                for ch in seq.decode("utf-8"):
                    self.cells[self.row - 1][self.column - 1] = ch
                    self.column = min(self.column + 1, self.columns)
        return self

    def _csi(self, seq):
        body, final = seq[2:-1].decode("latin-1"), chr(seq[-1])
        params = [int(p) if p.isdigit() else 0 for p in body.split(";")] if body else []
        if final == "H":
            row = params[0] if params and params[0] else 1
            column = params[1] if len(params) > 1 and params[1] else 1
            self.row, self.column = min(row, self.rows), min(column, self.columns)
        elif final == "J":
            self.cells = [[" "] * self.columns for _ in range(self.rows)]
        elif final == "K":
            line = self.cells[self.row - 1]
            line[self.column - 1:] = [" "] * (self.columns - self.column + 1)

    def lines(self):
        return ["".join(row) for row in self.cells]
