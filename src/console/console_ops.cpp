// SPDX-License-Identifier: MIT
#include "console/console_ops.h"

#include "console/number_text.h"
#include "console/run_time_error.h"
#include "console/source_place.h"

namespace tomepeek {

namespace {

[[noreturn]] void raiseIllegalFunctionCall(SourcePlace where) {
    throw RunTimeError(error::ILLEGAL_FUNCTION_CALL, where);
}

// The error is reported at the check that failed, not inside this helper.
// Inline: a page makes two checks per record.
[[gnu::always_inline]] inline void requireInRange(int value, int lowest, int highest,
                                                  SourcePlace where = SourcePlace::current()) {
    if (value < lowest || value > highest) [[unlikely]] {
        raiseIllegalFunctionCall(where);
    }
}

}  // namespace

void clearScreen(Screen& screen) {
    screen.clear();
}

void setCursor(Screen& screen, int row, int column) {
    // With row 1 and column 0 the second check throws, and the cursor does not move to row 1
    // either.
    requireInRange(row, 1, SCREEN_ROWS);
    requireInRange(column, 1, SCREEN_COLUMNS);
    screen.moveCursor(row, column);
}

void setColors(Screen& screen, int foreground, int background) {
    requireInRange(foreground, 0, 31);
    requireInRange(background, 0, 15);
    screen.setAttribute(attributeFor(foreground, background));
}

void writeText(Screen& screen, std::string_view text) {
    screen.writeText(text);
}

void writeLine(Screen& screen, std::string_view text) {
    screen.writeLine(text);
}

void writeNumber(Screen& screen, Real value) {
    // numberText adds a sign place and a trailing blank, so 5 is written as " 5 ".
    screen.writeText(numberText(value));
}

void writeNumberLine(Screen& screen, Real value) {
    screen.writeLine(numberText(value));
}

}  // namespace tomepeek
