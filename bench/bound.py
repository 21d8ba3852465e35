"""The least a renderer must send to turn one screen into another, from two
readings of the shared terminal model (tests/e2e/ansi.py)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import ansi  # noqa: E402

PC_OF_ANSI = ansi.PC_OF_ANSI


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
    return next(i for i in range(16, 256) if ansi._indexed_colour(i) == rgb)


def _sgr_length(old, new):
    """Bytes of the shortest SGR that takes the look from old to new."""
    params = []
    for k, layer in ((0, "fg"), (1, "bg")):
        if new[k] != old[k]:
            params.append(_colour_length(new[k], layer))
    for k in (2, 3, 4):
        if new[k] != old[k]:
            params.append(1 if new[k] else 2)
    return 3 + sum(params) + max(len(params) - 1, 0) if params else 0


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


def _move_cost(at, r, c, after=None, look=None):
    """The cheapest way there: an address, a move right, writing the cells
    in between again (when they are in the current look), or CR LF."""
    move = len(f"\x1b[{r + 1};{c + 1}H") if c else len(f"\x1b[{r + 1}H")
    if at is not None and at[0] == r and at[1] < c:
        gap = c - at[1]
        move = min(move, len(f"\x1b[{gap}C") if gap > 1 else 3)
        cells = after[r][at[1]:c] if after else []
        if cells and all(_shows_in(g, a, look) for g, a in cells):
            move = min(move, sum(len(g.encode()) for g, _ in cells))
    if at is not None and at[0] == r - 1:
        # CR LF (what the line discipline makes of LF), then the cells before c again
        cells = after[r][:c] if after else []
        if all(_shows_in(g, a, look) for g, a in cells):
            move = min(move, 2 + sum(len(g.encode()) for g, _ in cells))
    return move


def _row_cost(before, after, r, at, look, erase_from=None):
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
        at = (r, c)
    if erase_from is not None:
        if at != (r, erase_from):
            total += _move_cost(at, r, erase_from, after, look)
        blank_look = (look[0], after[r][erase_from][1][1], look[2], False, look[4])
        total += _sgr_length(look, blank_look) + 3
        look = blank_look
        at = (r, erase_from)
    return total, at, look


def lower_bound(before, after, look_before):
    """Least bytes that turn screen `before` into `after` (cells_of both):
    the glyphs of the changed cells, one cursor move per run of changed
    cells (the cheapest of an address, CR LF to the next row's start, or a
    move right), the colour changes those cells need in screen order; a
    changed tail of blanks in one colour may be erased instead."""
    total = 0
    look = look_before
    at = None
    columns = len(after[0])
    for r in range(len(after)):
        if before[r] == after[r]:
            continue
        best = _row_cost(before, after, r, at, look)
        tail = columns
        while tail > 0 and after[r][tail - 1][0] == " " and after[r][tail - 1][1] == after[r][-1][1]:
            tail -= 1
        first_changed = next((k for k in range(tail, columns) if before[r][k] != after[r][k]), None)
        # Erasing never gives reversed blanks.
        if first_changed is not None and not after[r][-1][1][3]:
            for start in {tail, first_changed}:
                best = min(best, _row_cost(before, after, r, at, look, start), key=lambda x: x[0])
        cost, at, look = best
        total += cost
    return total
