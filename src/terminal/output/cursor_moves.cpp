// SPDX-License-Identifier: MIT
#include "terminal/output/cursor_moves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "terminal/capabilities/cursor_address.h"

namespace tomepeek {

namespace {

constexpr int NO_WAY = 1 << 20;

// CUP with the parameters that are 1 left out.
int ecmaAddressLength(int row, int column) {
    if (column == 1) return row == 1 ? 3 : 3 + digitsOf(row);
    return 4 + (row == 1 ? 0 : digitsOf(row)) + digitsOf(column);
}

}  // namespace

// The steps of a way to a cell, costed before anything is written.
struct CursorMover::Path {
    enum class Along : std::uint8_t { none, forward, backspaces, backward, rewrite };
    bool absolute = true;
    bool returnFirst = false;  // CR LF out of the column past the last one
    bool lineFeeds = false;    // down by LF rather than CUD
    bool carriageReturn = false;
    Along along = Along::none;
    std::int8_t down = 0;    // rows down (< 0: up)
    std::uint8_t count = 0;  // columns forward, back, or rewritten (those before the target)
    int length = NO_WAY;
};

CursorMover::CursorMover(const Screen& model, TerminalState& state,
                         const TerminalCapabilities& capabilities, FrameOutput& out,
                         const PackedGlyphs& glyphs)
    : model_(model),
      state_(state),
      caps_(capabilities),
      out_(out),
      glyphs_(glyphs),
      moves_(capabilities.moves),
      lineFeeds_(capabilities.moves.lineFeed && !state.lineFeedReturns),
      wraps_(capabilities.marginWraps) {}

void CursorMover::moveTo(int row, int column, bool glyphNext) {
    if (state_.cursorRow == row && state_.cursorColumn == column) return;
    const Path path = cheapestPath(row, column, glyphNext);
    if (path.absolute) {
        putAddress(row, column);
    } else {
        putPath(path, row, column);
    }
    state_.cursorRow = row;
    state_.cursorColumn = column;
}

int CursorMover::addressLength(int row, int column) const {
    if (moves_.addressDefaults) return ecmaAddressLength(row, column);
    address_.clear();
    appendCursorAddress(address_, caps_.cursorAddress, row, column);
    return static_cast<int>(address_.size());
}

void CursorMover::putAddress(int row, int column) {
    if (!moves_.addressDefaults) {
        appendCursorAddress(out_.flushed(), caps_.cursorAddress, row, column);
        return;
    }
    out_.put("\x1b[");
    if (row != 1) out_.putNumber(row);
    if (column != 1) {
        out_.put(';');
        out_.putNumber(column);
    }
    out_.put('H');
}

void CursorMover::putRelative(int count, char final) {
    out_.put("\x1b[");
    if (count != 1) out_.putNumber(count);
    out_.put(final);
}

// Bytes of writing cells from..to-1 of the row again in the current
// attribute, where that shows what they hold and takes fewer than `limit`
// bytes; NO_WAY otherwise.
int CursorMover::rewriteLength(int row, int from, int to, int limit) const {
    if (to - from >= limit) return NO_WAY;  // a glyph takes a byte at least
    const auto cells = model_.row(row);
    int length = 0;
    for (int column = from; column < to && length < limit; ++column) {
        const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
        if (cell.attribute != state_.currentAttribute) return NO_WAY;
        length += static_cast<int>(glyphs_[cell.glyph].size);
    }
    return length < limit ? length : NO_WAY;
}

// Along the row from `from` (0: unknown) to `to`: the cheapest of CR and
// what follows it, a move right or left, or writing the cells between
// again. Fills the path's horizontal steps; returns their bytes.
int CursorMover::cheapestAlong(Path& path, int row, int from, int to) const {
    using Along = Path::Along;
    int best = NO_WAY;
    const auto take = [&](Along along, int count, int length, bool carriageReturn) {
        if (length >= best) return;
        best = length;
        path.carriageReturn = carriageReturn;
        path.along = along;
        path.count = static_cast<std::uint8_t>(count);
    };
    if (to == from) {
        take(Along::none, 0, 0, false);
    } else if (from != 0 && to > from) {
        const int forward = moves_.forward ? relativeMoveLength(to - from) : NO_WAY;
        take(Along::forward, to - from, forward, false);
        take(Along::rewrite, to - from, rewriteLength(row, from, to, std::min(forward, best)),
             false);
    } else if (from != 0) {
        if (moves_.backspace) take(Along::backspaces, from - to, from - to, false);
        if (moves_.backward) take(Along::backward, from - to, relativeMoveLength(from - to), false);
    }
    // CR, then on to the column: at least a byte, four when there is a move after it.
    if (!moves_.carriageReturn || best <= (to > 1 ? 2 : 1)) return best;
    if (to == 1) {
        take(Along::none, 0, 1, true);
    } else {
        const int forward = moves_.forward ? relativeMoveLength(to - 1) : NO_WAY;
        take(Along::forward, to - 1, 1 + forward, true);
        take(Along::rewrite, to - 1,
             1 + rewriteLength(row, 1, to, std::min(forward, std::max(best - 1, 0))), true);
    }
    return best;
}

CursorMover::Path CursorMover::cheapestPath(int row, int column, bool glyphNext) const {
    Path absolute;
    int fromRow = state_.cursorRow;
    int fromColumn = state_.cursorColumn;
    if (fromRow == 0) return absolute;
    Path path;
    path.absolute = false;
    int spent = 0;
    if (fromColumn > state_.columns) {
        // Past the last column: the next character starts the next row.
        if (glyphNext && row == fromRow + 1 && column == 1 && fromRow < state_.rows) {
            path.length = 0;
            return path;
        }
        if (!wraps_ || !moves_.carriageReturn || !moves_.lineFeed || row <= fromRow) {
            return absolute;
        }
        path.returnFirst = true;
        spent = 2;
        ++fromRow;
        fromColumn = 1;
    }
    const int down = row - fromRow;
    path.down = static_cast<std::int8_t>(down);
    if (down > 0) {
        const int cud = moves_.down ? relativeMoveLength(down) : NO_WAY;
        path.lineFeeds = lineFeeds_ && down < cud;
        if (!path.lineFeeds && !moves_.down) return absolute;
        spent += path.lineFeeds ? down : cud;
    } else if (down < 0) {
        if (!moves_.up) return absolute;
        spent += relativeMoveLength(-down);
    }
    path.length = spent + cheapestAlong(path, row, fromColumn, column);
    if (path.length >= NO_WAY) return absolute;
    // An address takes three bytes at the least.
    if (path.length <= 3 || path.length < addressLength(row, column)) return path;
    return absolute;
}

void CursorMover::putPath(const Path& path, int row, int column) {
    using Along = Path::Along;
    if (path.returnFirst) out_.put("\r\n");
    if (path.carriageReturn) out_.put('\r');
    if (path.down > 0 && path.lineFeeds) {
        out_.put(static_cast<std::size_t>(path.down), '\n');
    } else if (path.down > 0) {
        putRelative(path.down, 'B');
    } else if (path.down < 0) {
        putRelative(-path.down, 'A');
    }
    switch (path.along) {
        case Along::none:
            break;
        case Along::forward:
            putRelative(path.count, 'C');
            break;
        case Along::backward:
            putRelative(path.count, 'D');
            break;
        case Along::backspaces:
            out_.put(static_cast<std::size_t>(path.count), '\b');
            break;
        case Along::rewrite:
            putGlyphs(out_, glyphs_, model_.row(row), column - path.count, column);
            break;
    }
}

}  // namespace tomepeek
