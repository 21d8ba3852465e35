// SPDX-License-Identifier: MIT
#include "viewer/error_report.h"

#include <chrono>
#include <string_view>

#include "console/run_time_report.h"
#include "helpfile/help_file.h"
#include "viewer/program.h"

namespace tomepeek {

namespace {

constexpr std::chrono::milliseconds PROMPT_PAUSE{500};

// Standard output byte by byte: through the screen model when it is the
// console, so the model and the terminal never disagree.
void writeOutput(Program& program, std::string_view bytes) {
    if (program.terminal.standardOutputIsConsole()) {
        program.screen.writeTeletype(bytes);
    } else {
        for (const char byte : bytes) program.terminal.writeStandardOutput({&byte, 1});
    }
}

void awaitAnyKey(Program& program) {
    Terminal& terminal = program.terminal;
    writeOutput(program, "\r\nHit any key to return to system");
    terminal.present(program.screen);
    terminal.pause(PROMPT_PAUSE);
    terminal.discardTypeAhead();
    awaitKey(terminal, program.screen);
    writeOutput(program, "\r\n");
}

void closeFilesQuietly(Program& program) {
    try {
        closeAllFiles(program.helpFiles);
    } catch (const RunTimeError&) {
        // The report above is the one the user gets.
    }
}

}  // namespace

void reportRunTimeError(Program& program, const RunTimeError& failure) {
    writeOutput(program, runTimeReportText(failure));
    if (program.terminal.standardInputIsConsole() && program.terminal.standardOutputIsConsole()) {
        awaitAnyKey(program);
    }
    closeFilesQuietly(program);
}

}  // namespace tomepeek
