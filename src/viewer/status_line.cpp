// SPDX-License-Identifier: MIT
#include "viewer/status_line.h"

#include <string>

#include "console/console_ops.h"
#include "console/pc_palette.h"
#include "viewer/program.h"

namespace tomepeek {

namespace {

// Draws the status line once and later writes the two numbers into it. The columns follow from the
// label text: "TOMEPEEK " fills 1 to 9 and "Screen:" 10 to 16, so its number starts at 17; "Line:"
// ends at 27, so its number starts at 28. A change to the labels must move these columns too.
constexpr int statusRow = 1;
constexpr int screenNumberColumn = 17;
constexpr int lineNumberColumn = 28;
constexpr int keyHelpColumn = 36;

}  // namespace

void drawStatusLine(Program& program) {
    Screen& screen = program.screen;
    setColors(screen, colour::black, colour::lightGrey);
    // Written from wherever the cursor stands, so the caller must have it at the start of row 1.
    writeText(screen, std::string(SCREEN_COLUMNS, ' '));
    setCursor(screen, statusRow, 1);
    setColors(screen, colour::brightWhite, colour::lightGrey);
    writeText(screen, "TOMEPEEK ");
    setColors(screen, colour::black, colour::lightGrey);
    writeLine(screen, "Screen:      Line:");
    setCursor(screen, statusRow, keyHelpColumn);
    writeLine(screen, "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT");
}

void showScreenNumber(Program& program) {
    setCursor(program.screen, statusRow, screenNumberColumn);
    writeNumber(program.screen, toReal(program.screenNumber));
}

void showLineNumber(Program& program) {
    setCursor(program.screen, statusRow, lineNumberColumn);
    writeNumberLine(program.screen, toReal(program.lineNumber));
}

}  // namespace tomepeek
