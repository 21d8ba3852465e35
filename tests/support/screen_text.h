// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "console/screen.h"

namespace tomepeek::test_support {

// The glyph bytes of a row's columns first to last.
inline std::string rowText(const Screen& screen, int row, int first = 1,
                           int last = SCREEN_COLUMNS) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        text += static_cast<char>(screen.cell(row, column).glyph);
    }
    return text;
}

}  // namespace tomepeek::test_support
