// SPDX-License-Identifier: MIT
#include "viewer/run_viewer.h"

#include "cmdline/parse_command_line.h"
#include "console/console_ops.h"
#include "console/pc_palette.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "helpfile/help_file.h"
#include "viewer/program.h"
#include "viewer/status_line.h"

namespace tomepeek {

namespace {

constexpr int FIRST_PAGE_ROW = 2;

// lineNumber holds the last record shown, so it is raised before each load: with a page length of
// 20, a page begun at 0 loads records 1 to 20 and leaves 20.
void showPage(Program& program) {
    program.screenNumber = storeCounter(WideReal{program.screenNumber} + 1);
    showScreenNumber(program);
    setCursor(program.screen, FIRST_PAGE_ROW, 1);
    program.pageLine = 1;
    // The page length may be fractional or negative: 2.5 shows two records and -5 none, since
    // pageLine starts at 1.
    while (static_cast<double>(program.pageLine) <= program.commandLine.pageLength) {
        // A page may be millions of records long: a termination or a resize
        // must not wait for its end.
        actOnInterrupts(program.terminal, program.screen);
        setColors(program.screen, colour::LIGHT_GREY, colour::BLACK);
        program.lineNumber = storeCounter(WideReal{program.lineNumber} + 1);
        loadHelpRecord(program.helpFiles, program.commandLine.fileNumber,
                       toInt32(program.lineNumber), program.recordBuffer);
        writeText(program.screen, recordText(program.recordBuffer));
        // showLineNumber, and showScreenNumber on the next page, set no colours of their own, so
        // the status line's are put back here.
        setColors(program.screen, colour::BLACK, colour::LIGHT_GREY);
        ++program.pageLine;
    }
    showLineNumber(program);
}

// Steps back two pages, since the next pass adds one again.
void stepBackPage(Program& program) {
    // After screen 3 of 20-record pages, 60 and 3 become 20 and 1, and showPage then loads 21 to
    // 40 as screen 2. On screen 1 both drop below zero and are raised to 0, so the count starts
    // over.
    program.lineNumber =
        storeCounter(WideReal{program.lineNumber} - 2 * WideReal{program.commandLine.pageLength});
    if (program.lineNumber < 0) program.lineNumber = 0;
    program.screenNumber = storeCounter(WideReal{program.screenNumber} - 2);
    if (program.screenNumber < 1) program.screenNumber = 0;
}

}  // namespace

void runViewer(Program& program) {
    clearScreen(program.screen);
    parseCommandLine(program.commandLine, program.screen, program.helpFiles);
    pageThroughHelpFile(program);
}

void pageThroughHelpFile(Program& program) {
    drawStatusLine(program);
    for (;;) {
        // showPage does not test for the end itself: a page once begun asks for its full count of
        // records.
        if (helpFileAtEnd(program.helpFiles, program.commandLine.fileNumber)) finishViewer(program);
        showPage(program);
        waitForKey(program);
        // finishViewer throws, so Esc goes no further; a key that is neither Esc nor PgUp simply
        // falls through to the next page.
        if (program.keyText == program.escKey) finishViewer(program);
        if (program.keyText == program.pgUpKey) stepBackPage(program);
    }
}

void waitForKey(Program& program) {
    program.keyText = awaitKey(program.terminal, program.screen);
}

void finishViewer(Program& program) {
    setCursor(program.screen, WINDOW_ROWS, 1);
    closeAllFiles(program.helpFiles);
    endProgram(ExitStatus::normal);
}

}  // namespace tomepeek
