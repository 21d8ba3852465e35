// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <bitset>

#include "console/screen.h"

namespace tomepeek {

// What the real terminal shows, as far as the renderer knows it.
struct TerminalState {
    static constexpr int UNKNOWN_RENDITION = -1;
    static constexpr int PLAIN_RENDITION = -2;  // after a reset: default colours, nothing set

    int rows = 24;  // the terminal's size; the model is clipped to it
    int columns = 80;
    // The line discipline turns LF into CR LF (output processing on), so LF
    // cannot move straight down.
    bool lineFeedReturns = false;
    bool contentsKnown = false;  // false: repaint everything (start, resize, continue)
    std::array<ScreenRow, SCREEN_ROWS> shown{};
    // Rows shown with the right cells in another colour form: painted again
    // whole, over what is there.
    std::bitset<SCREEN_ROWS> staleRows;
    int cursorRow = 0;  // 0: unknown
    // 0: unknown (the row may still be known); columns + 1: past the last
    // column with autowrap on, where the next character starts the next row.
    int cursorColumn = 0;
    int currentAttribute = UNKNOWN_RENDITION;
};

}  // namespace tomepeek
