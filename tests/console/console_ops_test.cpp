// SPDX-License-Identifier: MIT
#include "console/console_ops.h"

#include <gtest/gtest.h>

#include <utility>

#include "console/run_time_error.h"
#include "support/run_time_errors.h"
#include "support/screen_text.h"

namespace tomepeek {
namespace {

using test_support::errorOf;
using test_support::rowText;

// Drives the cursor, colour and number output calls on a fresh Screen and reads the result back
// from its cells, cursor and attribute. A refused call must leave that state as it was, and a
// number that does not fit in the rest of its row moves whole to the next one.
TEST(ConsoleOps, RangesOutsideTheScreenAreIllegalFunctionCalls) {
    Screen screen;
    for (const auto& [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}}) {
        EXPECT_EQ(errorOf([&, row = row, column = column] { setCursor(screen, row, column); }),
                  error::ILLEGAL_FUNCTION_CALL)
            << row << "," << column;
    }
    for (const auto& [foreground, background] : {std::pair{32, 0}, {-1, 0}, {0, 16}, {0, -1}}) {
        EXPECT_EQ(errorOf([&, foreground = foreground, background = background] {
                      setColors(screen, foreground, background);
                  }),
                  error::ILLEGAL_FUNCTION_CALL)
            << foreground << " on " << background;
    }
    // Still the starting values, so none of the refused calls above took partial effect.
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.attribute(), 7);

    setCursor(screen, 25, 80);
    setColors(screen, 31, 15);
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 80);
    // Both colours at their upper limit set all eight bits: 15 * 16 + 15 = 255.
    EXPECT_EQ(screen.attribute(), 255);
}

TEST(ConsoleOps, NumbersFollowTheFitRule) {
    Screen screen;
    setCursor(screen, 1, 17);
    writeNumber(screen, 1);  // " 1 " fits and stays on its row
    EXPECT_EQ(rowText(screen, 1, 17, 19), " 1 ");
    EXPECT_EQ(screen.cursorRow(), 1);
    // Three characters from column 17 leave the cursor at 20.
    EXPECT_EQ(screen.cursorColumn(), 20);
    setCursor(screen, 3, 75);
    writeNumber(screen, 1234567);  // " 1234567 " needs 9 columns, 6 are left
    EXPECT_EQ(rowText(screen, 4, 1, 9), " 1234567 ");
    // The six columns left on row 3 stay blank because the number is never split.
    EXPECT_EQ(rowText(screen, 3, 75, 80), "      ");
    setCursor(screen, 5, 75);
    writeNumberLine(screen, -2.5f);  // "-2.5 " fits
    EXPECT_EQ(rowText(screen, 5, 75, 80), "-2.5  ");
    EXPECT_EQ(screen.cursorRow(), 6);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

}  // namespace
}  // namespace tomepeek
