# SPDX-License-Identifier: MIT
"""The least a renderer must send to turn one screen into another, from two
readings of the shared terminal model (tests/e2e/ansi.py)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import ansi  # noqa: E402

PC_OF_ANSI = ansi.PC_OF_ANSI


def cursor_of(screen):
    """The screen's cursor as lower_bound takes it."""
    return screen.row - 1, screen.column - 1


def cells_of(screen):
    """The screen's cells as they show: a blank shows only its background
    and reverse video, the rest of its look is dropped."""
    return [[cell(glyph, look) for glyph, look in row] for row in screen.snapshot()]


def cell(glyph, look):
    if glyph == " ":
        return glyph, (None, look[1], False, look[3], False)
    return glyph, look


def _colour_length(colour, layer):
    """Bytes of the SGR parameters that set one colour."""
    if colour is None:
        return 2  # 39, 49
    form, rgb = colour
    if form == "sixteen":
        number = ansi.PALETTE.index(rgb)
        return 3 if layer == "bg" and number >= 8 else 2
    if form == "indexed":
        return len(f"38;5;{_index_of(rgb)}")
    return len(f"38;2;{rgb >> 16};{rgb >> 8 & 255};{rgb & 255}")


def _index_of(rgb):
    return next(i for i in range(16, 256) if ansi.indexed_colour(i) == rgb)


def _changes_length(old, new):
    """Bytes of the SGR parameters that change the look from old to new, and
    how many there are."""
    lengths = []
    for k, layer in ((0, "fg"), (1, "bg")):
        if new[k] != old[k]:
            lengths.append(_colour_length(new[k], layer))
    for k in (2, 3, 4):
        if new[k] != old[k]:
            lengths.append(1 if new[k] else 2)
    return sum(lengths) + max(len(lengths) - 1, 0), len(lengths)


def _sgr_length(old, new):
    """Bytes of the shortest SGR that takes the look from old to new: the
    changes alone, or a reset (an empty first parameter) and what the new
    look sets."""
    if new == old:
        return 0
    changes, _ = _changes_length(old, new)
    fresh, count = _changes_length(ansi.PLAIN, new)
    return 3 + min(changes, fresh + 1 if count else 0)


def _run_cost(after, r, c, end, look):
    """Glyph and colour bytes of cells c..end-1 of row r; returns (bytes, look)."""
    total = 0
    for k in range(c, end):
        glyph, cell_look = after[r][k]
        if glyph == " ":  # a blank needs only its background and reverse video
            cell_look = (look[0], cell_look[1], look[2], cell_look[3], look[4])
        total += _sgr_length(look, cell_look) + len(glyph.encode())
        look = cell_look
    return total, look


def _shows_in(glyph, cell_look, look):
    """Whether writing glyph in look gives the cell."""
    if glyph == " ":
        return (cell_look[1], cell_look[3]) == (look[1], look[3])
    return cell_look == look


def _digits(n):
    return len(str(n))


def _address(r, c):
    """CUP with the parameters that are 1 left out."""
    if r == 0 and c == 0:
        return 3
    if c == 0:
        return 3 + _digits(r + 1)
    return 4 + (_digits(r + 1) if r else 0) + _digits(c + 1)


def _relative(n):
    """CUU, CUD, CUF or CUB by n: the count is left out when it is 1."""
    return 3 if n == 1 else 3 + _digits(n)


INFINITE = float("inf")


def _rewrite(after, r, start, end, look):
    """Bytes of writing cells start..end-1 of row r again in the current
    look, where that gives what they show; INFINITE otherwise."""
    total = 0
    for glyph, cell_look in after[r][start:end]:
        if not _shows_in(glyph, cell_look, look):
            return INFINITE
        total += len(glyph.encode())
    return total


def _across(after, r, c0, c, look):
    """From column c0 (None: unknown) to column c on row r."""
    from_start = 1 + (0 if c == 0 else min(_relative(c), _rewrite(after, r, 0, c, look)))
    if c0 is None:
        return from_start
    if c == c0:
        return 0
    if c > c0:
        return min(_relative(c - c0), _rewrite(after, r, c0, c, look), from_start)
    return min(c0 - c, _relative(c0 - c), from_start)  # BS for each column, CUB, CR


def _move_cost(at, r, c, after, look, glyph_next=True):
    """The cheapest way to (r, c) from `at`: (row, column) with column None
    when unknown, column = len(row) when the cursor hangs past the last
    column with autowrap on; None: unknown. An address, or the VT100's
    moves: LF or CUD down, CUU up, then CR, BS, CUF or CUB along the row,
    or writing cells that already show again; from past the last column
    the next glyph lands at the next row's start, and CR LF leads there."""
    best = _address(r, c)
    if at is None:
        return best
    r0, c0 = at
    columns = len(after[0])
    if c0 == columns:
        if (r, c) == (r0 + 1, 0) and glyph_next:
            return 0
        if r <= r0:
            return best
        r0, c0, spent = r0 + 1, 0, 2  # CR LF
    else:
        spent = 0
    rows_down = r - r0
    vertical = 0 if rows_down == 0 else min(rows_down, _relative(rows_down)) if rows_down > 0 \
        else _relative(-rows_down)
    return min(best, spent + vertical + _across(after, r, c0, c, look))


def _after_run(r, end, columns, autowrap):
    """Where the cursor stands after writing up to column end - 1."""
    if end < columns:
        return r, end
    return (r, columns) if autowrap else (r, columns - 1)


def _row_cost(before, after, r, at, look, autowrap, erase_from=None):
    """Bytes for row r, cells from erase_from on cleared by one erase to the
    end of the line (EL, which blanks in the current background)."""
    total = 0
    c = 0
    columns = len(after[r])
    limit = columns if erase_from is None else erase_from
    while c < limit:
        if before[r][c] == after[r][c]:
            c += 1
            continue
        if at != (r, c):
            total += _move_cost(at, r, c, after, look)
        end = c
        while end < limit and before[r][end] != after[r][end]:
            end += 1
        cost, look = _run_cost(after, r, c, end, look)
        total += cost
        c = end
        at = _after_run(r, c, columns, autowrap)
    if erase_from is not None:
        if at != (r, erase_from):
            total += _move_cost(at, r, erase_from, after, look, glyph_next=False)
        blank_look = (look[0], after[r][erase_from][1][1], look[2], False, look[4])
        total += _sgr_length(look, blank_look) + 3
        look = blank_look
        at = (r, erase_from)
    return total, at, look


def lower_bound(before, after, look_before, at=None, autowrap=True):
    """Least bytes that turn screen `before` into `after` (cells_of both;
    a row of `before` may be None: not known, every cell to be written),
    the cursor at `at` (0-based; see _move_cost) in look_before: the glyphs
    of the changed cells, the cheapest cursor move to each run of them, the
    colour changes they need in screen order; a changed tail of blanks in
    one colour may be erased instead. Neither REP nor ECH: not every
    terminal that answers to xterm's name has them."""
    total = 0
    look = look_before
    columns = len(after[0])
    for r in range(len(after)):
        row_before = before[r] if before[r] is not None else [None] * columns
        if row_before == after[r]:
            continue
        best = _row_cost({r: row_before}, after, r, at, look, autowrap)
        tail = columns
        while tail > 0 and after[r][tail - 1][0] == " " and after[r][tail - 1][1] == after[r][-1][1]:
            tail -= 1
        first_changed = next((k for k in range(tail, columns) if row_before[k] != after[r][k]),
                             None)
        # Erasing never gives reversed blanks.
        if first_changed is not None and not after[r][-1][1][3]:
            for start in {tail, first_changed}:
                best = min(best, _row_cost({r: row_before}, after, r, at, look, autowrap, start),
                           key=lambda x: x[0])
        cost, at, look = best
        total += cost
    return total


def first_frame_bound(after, setup, erases_in_background=True):
    """Least bytes of a first frame onto a terminal whose screen is not
    known: the setup (modes and a rendition reset), then either a clear in
    some look and the cells it does not give, or every cell written."""
    columns = len(after[0])
    best = setup + lower_bound([None] * len(after), after, ansi.PLAIN)
    looks = {look for row in after for glyph, look in row if glyph == " "} | {ansi.PLAIN}
    for look in looks:
        erased = (None, look[1] if erases_in_background else None, False, False, False)
        cleared = [[(" ", erased)] * columns for _ in after]
        # CSI H CSI J: the cursor at home, the screen blank in the look's background.
        cost = setup + _sgr_length(ansi.PLAIN, erased) + 6
        best = min(best, cost + lower_bound(cleared, after, erased, (0, 0)))
    return best


SETUP = r"""
import curses, re, sys
curses.setupterm(sys.argv[1])
def string(name, fallback=b""):
    value = curses.tigetstr(name)
    return re.sub(rb"\$<[^>]*>", b"", value) if value is not None else fallback
wraps = curses.tigetflag("am") == 1 and curses.tigetflag("xenl") == 1
margins = string("smam", b"\x1b[?7h") if wraps else string("rmam", b"\x1b[?7l")
print(len(string("civis", b"\x1b[?25l") + string("smkx") + margins + string("sgr0", b"\x1b[m")))
"""


def setup_length(term):
    """Bytes of the modes a full-screen program sets before its first frame,
    in the terminal's own strings (xterm's where the entry has none, padding
    left out): the cursor hidden, the keypad sending what the entry says,
    autowrap on where the entry's margins allow writing up to the last
    column (else off), and a known rendition. Asked of a process of its own:
    curses reads one terminal's entry per process."""
    import subprocess
    result = subprocess.run([sys.executable, "-c", SETUP, term], capture_output=True, text=True,
                            check=True)
    return int(result.stdout)
