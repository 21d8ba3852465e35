// SPDX-License-Identifier: MIT
#include "viewer/status_line.h"

#include <string>

#include "console/console_ops.h"
#include "console/pc_palette.h"
#include "viewer/program.h"

namespace tomepeek {

namespace {

constexpr int STATUS_ROW = 1;
// Tied to the labels drawStatusLine writes: "TOMEPEEK " fills columns 1 to 9 and "Screen:" 10 to
// 16, so its number starts at 17. "Line:" ends at 27, which puts the other number at 28.
constexpr int SCREEN_NUMBER_COLUMN = 17;
constexpr int LINE_NUMBER_COLUMN = 28;
// Leaves columns 28 to 35 for the line number; the 44 characters of key help then end at column
// 79.
constexpr int KEY_HELP_COLUMN = 36;

}  // namespace

void drawStatusLine(Program& program) {
    Screen& screen = program.screen;
    setColors(screen, colour::BLACK, colour::LIGHT_GREY);
    // Written before any setCursor, so the blanks land where the cursor stands on entry: it has to
    // be at the start of the status row.
    writeText(screen, std::string(SCREEN_COLUMNS, ' '));
    setCursor(screen, STATUS_ROW, 1);
    setColors(screen, colour::BRIGHT_WHITE, colour::LIGHT_GREY);
    writeText(screen, "TOMEPEEK ");
    setColors(screen, colour::BLACK, colour::LIGHT_GREY);
    writeLine(screen, "Screen:      Line:");
    setCursor(screen, STATUS_ROW, KEY_HELP_COLUMN);
    writeLine(screen, "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT");
}

void showScreenNumber(Program& program) {
    setCursor(program.screen, STATUS_ROW, SCREEN_NUMBER_COLUMN);
    writeNumber(program.screen, toReal(program.screenNumber));
}

void showLineNumber(Program& program) {
    setCursor(program.screen, STATUS_ROW, LINE_NUMBER_COLUMN);
    writeNumberLine(program.screen, toReal(program.lineNumber));
}

}  // namespace tomepeek
