#include "console/console_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/run_time_error.h"

namespace tomepeek {
namespace {

std::string columns(const Screen& screen, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        text += static_cast<char>(screen.cell(row, column).glyph);
    }
    return text;
}

int errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RunTimeError& failure) {
        return failure.number();
    }
    return 0;
}

TEST(ConsoleOps, RangesOutsideTheScreenAreIllegalFunctionCalls) {
    Screen screen;
    for (const auto& [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}}) {
        EXPECT_EQ(errorOf([&] { setCursor(screen, row, column); }), error::illegalFunctionCall)
            << row << "," << column;
    }
    for (const auto& [foreground, background] : {std::pair{32, 0}, {-1, 0}, {0, 16}, {0, -1}}) {
        EXPECT_EQ(errorOf([&] { setColors(screen, foreground, background); }),
                  error::illegalFunctionCall)
            << foreground << " on " << background;
    }
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.attribute(), 7);

    setCursor(screen, 25, 80);
    setColors(screen, 31, 15);
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 80);
    EXPECT_EQ(screen.attribute(), 255);
}

TEST(ConsoleOps, StatusLineSequencePaintsRowOneOnly) {
    Screen screen;
    clearScreen(screen);
    setColors(screen, 0, 7);
    writeText(screen, std::string(80, ' '));
    EXPECT_EQ(screen.cursorColumn(), 81);
    setCursor(screen, 1, 1);
    setColors(screen, 15, 7);
    writeText(screen, "TOMEPEEK ");
    EXPECT_EQ(screen.cursorColumn(), 10);
    setColors(screen, 0, 7);
    writeLine(screen, "Screen:      Line:");
    setCursor(screen, 1, 36);
    writeLine(screen, "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT");
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 1);

    setCursor(screen, 1, 17);
    writeNumber(screen, 1);
    EXPECT_EQ(screen.cursorColumn(), 20);
    setCursor(screen, 1, 28);
    writeNumberLine(screen, 23);
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 1);

    EXPECT_EQ(columns(screen, 1, 1, 80),
              "TOMEPEEK Screen: 1    Line: 23     "
              "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT ");
    EXPECT_EQ(screen.cell(1, 1).attribute, 0x7F);
    EXPECT_EQ(screen.cell(1, 9).attribute, 0x7F);
    EXPECT_EQ(screen.cell(1, 10).attribute, 0x70);
    EXPECT_EQ(screen.cell(1, 80).attribute, 0x70);
    EXPECT_EQ(screen.cell(2, 1), (Cell{' ', 7}));
}

TEST(ConsoleOps, NumbersFollowTheFitRule) {
    Screen screen;
    setCursor(screen, 3, 75);
    writeNumber(screen, 1234567);  // " 1234567 " needs 9 columns, 6 are left
    EXPECT_EQ(columns(screen, 4, 1, 9), " 1234567 ");
    EXPECT_EQ(columns(screen, 3, 75, 80), "      ");
    setCursor(screen, 5, 75);
    writeNumberLine(screen, -2.5f);  // "-2.5 " fits
    EXPECT_EQ(columns(screen, 5, 75, 80), "-2.5  ");
    EXPECT_EQ(screen.cursorRow(), 6);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

}  // namespace
}  // namespace tomepeek
