#include "viewer/status_line.h"

#include <string>

#include "console/console_ops.h"
#include "viewer/program.h"

namespace tomepeek {

namespace {

constexpr int statusRow = 1;
constexpr int screenNumberColumn = 17;
constexpr int lineNumberColumn = 28;
constexpr int keyHelpColumn = 36;
constexpr int black = 0;
constexpr int lightGrey = 7;
constexpr int brightWhite = 15;

}  // namespace

void drawStatusLine(Program& program) {
    Screen& screen = program.screen;
    setColors(screen, black, lightGrey);
    writeText(screen, std::string(SCREEN_COLUMNS, ' '));
    setCursor(screen, statusRow, 1);
    setColors(screen, brightWhite, lightGrey);
    writeText(screen, "TOMEPEEK ");
    setColors(screen, black, lightGrey);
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
