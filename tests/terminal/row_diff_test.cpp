// SPDX-License-Identifier: MIT
#include "terminal/output/row_diff.h"

#include <gtest/gtest.h>

#include <random>

namespace tomepeek {
namespace {

// Checks changedSpan against a plain cell-by-cell scan over thousands of random row pairs. The
// scan returns the 1-based first and last differing columns: with width 5 and differences in
// columns 2 and 4 it gives {2, 4}. Equal rows keep the starting value {6, 5}, where first lies
// past last, and the test holds changedSpan to that same empty form.
ChangedSpan expectedSpan(const ScreenRow& model, const ScreenRow& shown, int width) {
    ChangedSpan span{width + 1, width};
    for (int column = 1; column <= width; ++column) {
        if (model[static_cast<std::size_t>(column - 1)] ==
            shown[static_cast<std::size_t>(column - 1)]) {
            continue;
        }
        if (span.first > width) span.first = column;
        span.last = column;
    }
    return span;
}

// Cells differ in their glyph or their attribute alone, at the word edges
// and anywhere, on rows of any width the terminal clips to.
TEST(ChangedSpan, FindsTheFirstAndLastDifferingCells) {
    // The fixed seed replays the same rows on each run, so the trial number in a failure message
    // identifies the case.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 20000; ++trial) {
        ScreenRow model{};
        ScreenRow shown{};
        const int width =
            trial % 3 == 0 ? 1 + static_cast<int>(random() % SCREEN_COLUMNS) : SCREEN_COLUMNS;
        for (int change = static_cast<int>(random() % 4); change > 0; --change) {
            // The column ignores width, so a change may fall beyond a narrow width and must then
            // stay unreported.
            Cell& cell = model[random() % SCREEN_COLUMNS];
            if (random() % 2 == 0) {
                cell.glyph = static_cast<std::uint8_t>(random());
            } else {
                cell.attribute = static_cast<std::uint8_t>(random());
            }
        }
        const ChangedSpan span = changedSpan(model, shown, width);
        const ChangedSpan expected = expectedSpan(model, shown, width);
        ASSERT_EQ(span.first, expected.first) << "width " << width << ", trial " << trial;
        ASSERT_EQ(span.last, expected.last) << "width " << width << ", trial " << trial;
    }
}

}  // namespace
}  // namespace tomepeek
