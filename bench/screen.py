"""A small terminal model for what the viewer sends (an xterm in any of its
colour forms): enough to know the screen after each frame, and from two
screens the least a renderer must send to turn one into the other."""
import codecs
import re

ROWS, COLUMNS = 25, 80
CSI = re.compile(r"\x1b\[([?]?)([0-9;]*)([@-~])")


PLAIN = (None, None, False, False, False)


def cell(glyph, attr):
    """A blank shows only its background and reverse video: the rest of its
    rendition is dropped."""
    return (glyph, (None, attr[1], False, False, attr[4])) if glyph == " " else (glyph, attr)


def erased(attr):
    """What erasing leaves: blanks in the current background, never reversed."""
    return (" ", (None, attr[1], False, False, False))


class Terminal:
    def __init__(self):
        self.decoder = codecs.getincrementaldecoder("utf-8")()
        self.pending = ""
        # An attribute is (foreground, background, blink, bold, reverse), a
        # colour kept as the SGR parameters that set it ("97", "38;5;231",
        # "38;2;255;255;255"), so that its cost is its length; None is the
        # default.
        self.attr = PLAIN
        self.cells = [[cell(" ", self.attr)] * COLUMNS for _ in range(ROWS)]
        self.row = self.column = 0
        self.wrap = True

    def screen(self):
        return [list(row) for row in self.cells]

    def feed(self, data):
        text = self.pending + self.decoder.decode(data)
        self.pending = ""
        i = 0
        while i < len(text):
            ch = text[i]
            if ch == "\x1b":
                m = CSI.match(text, i)
                if m:
                    self._csi(*m.groups())
                    i = m.end()
                    continue
                if i + 1 >= len(text) or (text[i + 1] in "()" and i + 2 >= len(text)):
                    self.pending = text[i:]
                    return
                i += 3 if text[i + 1] in "()" else 2
                continue
            if ch == "\r":
                self.column = 0
            elif ch == "\n":
                self.row = min(self.row + 1, ROWS - 1)
            elif ch == "\x07":
                pass
            elif ch >= " ":
                if self.column >= COLUMNS:
                    if self.wrap:
                        self.column = 0
                        self.row = min(self.row + 1, ROWS - 1)
                    else:
                        self.column = COLUMNS - 1
                self.cells[self.row][self.column] = cell(ch, self.attr)
                self.column += 1
            i += 1

    def _csi(self, private, params, final):
        if private:
            if final in "hl" and params == "7":
                self.wrap = final == "h"
            return
        numbers = [int(p) if p else 0 for p in params.split(";")] if params else []
        if final == "H":
            row = numbers[0] if numbers else 1
            column = numbers[1] if len(numbers) > 1 else 1
            self.row, self.column = max(row, 1) - 1, max(column, 1) - 1
        elif final == "m":
            self._sgr(numbers or [0])
        elif final == "K":
            for c in range(min(self.column, COLUMNS - 1), COLUMNS):
                self.cells[self.row][c] = erased(self.attr)
        elif final == "J" and numbers[:1] == [2]:
            self.cells = [[erased(self.attr)] * COLUMNS for _ in range(ROWS)]
        elif final == "C":
            self.column = min(self.column + (numbers[0] if numbers else 1), COLUMNS - 1)

    def _sgr(self, numbers):
        fg, bg, blink, bold, reverse = self.attr
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n in (38, 48):
                size = 3 if numbers[i + 1:i + 2] == [5] else 5
                colour = ";".join(str(p) for p in numbers[i:i + size])
                fg, bg = (colour, bg) if n == 38 else (fg, colour)
                i += size
                continue
            if n == 0:
                fg, bg, blink, bold, reverse = PLAIN
            elif n in (1, 22):
                bold = n == 1
            elif n in (5, 25):
                blink = n == 5
            elif n in (7, 27):
                reverse = n == 7
            elif 30 <= n <= 37 or 90 <= n <= 97:
                fg = str(n)
            elif 40 <= n <= 47 or 100 <= n <= 107:
                bg = str(n)
            elif n == 39:
                fg = None
            elif n == 49:
                bg = None
            i += 1
        self.attr = (fg, bg, blink, bold, reverse)


def _sgr_length(old, new):
    """Bytes of the shortest SGR that takes the rendition from old to new."""
    params = []
    for k in (0, 1):
        if new[k] != old[k]:
            params.append(len(new[k]) if new[k] is not None else 2)
    for k in (2, 3, 4):
        if new[k] != old[k]:
            params.append(1 if new[k] else 2)
    return 3 + sum(params) + max(len(params) - 1, 0) if params else 0


def _run_cost(after, r, c, end, attr):
    """Glyph and colour bytes of cells c..end-1 of row r; returns (bytes, attr)."""
    total = 0
    for k in range(c, end):
        glyph, cell_attr = after[r][k]
        if glyph == " ":  # a blank needs only its background and reverse video
            cell_attr = (attr[0], cell_attr[1], attr[2], attr[3], cell_attr[4])
        total += _sgr_length(attr, cell_attr) + len(glyph.encode())
        attr = cell_attr
    return total, attr


def _shows_in(glyph, cell_attr, attr):
    """Whether writing glyph in colours attr gives the cell."""
    if glyph == " ":
        return (cell_attr[1], cell_attr[4]) == (attr[1], attr[4])
    return cell_attr == attr


def _move_cost(at, r, c, after=None, attr=None):
    """The cheapest way there: an address, a move right, writing the cells
    in between again (when they are in the current colours), or CR LF."""
    move = len(f"\x1b[{r + 1};{c + 1}H") if c else len(f"\x1b[{r + 1}H")
    if at is not None and at[0] == r and at[1] < c:
        gap = c - at[1]
        move = min(move, len(f"\x1b[{gap}C") if gap > 1 else 3)
        cells = after[r][at[1]:c] if after else []
        if cells and all(_shows_in(g, a, attr) for g, a in cells):
            move = min(move, sum(len(g.encode()) for g, _ in cells))
    if at is not None and at[0] == r - 1:
        # CR LF (what the line discipline makes of LF), then the cells before c again
        cells = after[r][:c] if after else []
        if all(_shows_in(g, a, attr) for g, a in cells):
            move = min(move, 2 + sum(len(g.encode()) for g, _ in cells))
    return move


def _row_cost(before, after, r, at, attr, erase_from=None):
    """Bytes for row r, cells from erase_from on cleared by one erase to the
    end of the line (EL, which blanks in the current background)."""
    total = 0
    c = 0
    limit = COLUMNS if erase_from is None else erase_from
    while c < limit:
        if before[r][c] == after[r][c]:
            c += 1
            continue
        if at != (r, c):
            total += _move_cost(at, r, c, after, attr)
        end = c
        while end < limit and before[r][end] != after[r][end]:
            end += 1
        cost, attr = _run_cost(after, r, c, end, attr)
        total += cost
        c = end
        at = (r, c)
    if erase_from is not None:
        if at != (r, erase_from):
            total += _move_cost(at, r, erase_from, after, attr)
        blank_attr = (attr[0], after[r][erase_from][1][1], attr[2], attr[3], False)
        total += _sgr_length(attr, blank_attr) + 3
        attr = blank_attr
        at = (r, erase_from)
    return total, at, attr


def lower_bound(before, after, attr_before):
    """Least bytes that turn screen `before` into `after`: the glyphs of the
    changed cells, one cursor move per run of changed cells (the cheapest of
    an address, CR LF to the next row's start, or a move right), the colour
    changes those cells need in screen order; a changed tail of blanks in
    one colour may be erased instead."""
    total = 0
    attr = attr_before
    at = None
    for r in range(ROWS):
        if before[r] == after[r]:
            continue
        best = _row_cost(before, after, r, at, attr)
        tail = COLUMNS
        while tail > 0 and after[r][tail - 1][0] == " " and after[r][tail - 1][1] == after[r][-1][1]:
            tail -= 1
        first_changed = next((k for k in range(tail, COLUMNS) if before[r][k] != after[r][k]), None)
        # Erasing never gives reversed blanks.
        if first_changed is not None and not after[r][-1][1][4]:
            for start in {tail, first_changed}:
                best = min(best, _row_cost(before, after, r, at, attr, start), key=lambda x: x[0])
        cost, at, attr = best
        total += cost
    return total
