// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "console/screen.h"
#include "terminal/capabilities/terminal_capabilities.h"
#include "terminal/output/frame_output.h"
#include "terminal/output/packed_glyphs.h"
#include "terminal/output/terminal_state.h"

namespace tomepeek {

inline int digitsOf(int value) {
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
}

// A relative move (CUU, CUD, CUF, CUB) by n: the count is left out when 1.
inline int relativeMoveLength(int n) {
    return n == 1 ? 3 : 3 + digitsOf(n);
}

// Takes the terminal's cursor to a cell by the fewest bytes: the cell's
// address, or from where the cursor stands those of the short moves (CR,
// LF, BS, CUU/CUD/CUF/CUB) that the terminal has, or the cells on the way
// written again. Keeps the cursor's place in the terminal's state.
class CursorMover {
  public:
    CursorMover(const Screen& model, TerminalState& state, const TerminalCapabilities& capabilities,
                FrameOutput& out, const PackedGlyphs& glyphs);

    // `glyphNext`: a character is written there next (which may take the
    // cursor from past the last column to the next row's start).
    void moveTo(int row, int column, bool glyphNext);

  private:
    struct Path;

    Path cheapestPath(int row, int column, bool glyphNext) const;
    int cheapestAlong(Path& path, int row, int from, int to) const;
    int rewriteLength(int row, int from, int to, int limit) const;
    int addressLength(int row, int column) const;
    void putPath(const Path& path, int row, int column);
    void putAddress(int row, int column);
    void putRelative(int count, char final);

    const Screen& model_;
    TerminalState& state_;
    const TerminalCapabilities& caps_;
    FrameOutput& out_;
    const PackedGlyphs& glyphs_;
    CursorMoves moves_;
    bool lineFeeds_;
    bool wraps_;
    mutable std::string address_;  // a worked-out address, to count its bytes
};

}  // namespace tomepeek
