#include "console/run_time_report.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console_ops.h"
#include "helpfile/help_file.h"
#include "viewer/program.h"

namespace tomepeek {

namespace {

constexpr std::chrono::milliseconds promptPause{500};

// A stable stand-in for segment:offset: the raising source file's name
// hashed to a segment, its line as the offset. Stable across builds and runs.
std::string addressOf(const std::source_location& where) {
    std::string_view file = where.file_name();
    if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    unsigned segment = 0x1000;
    for (const char c : file) segment = (segment * 31u + static_cast<unsigned char>(c)) & 0xFFFFu;
    std::array<char, 10> text{};
    std::snprintf(text.data(), text.size(), "%04X:%04X", segment, where.line() & 0xFFFFu);
    return text.data();
}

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
    terminal.pause(promptPause);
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
    std::string report = "\r\n";
    report += errorMessage(failure.number());
    report += " in module ";
    report += MODULE_NAME;
    report += " at address ";
    report += addressOf(failure.where());
    report += "\r\n";
    writeOutput(program, report);
    if (program.terminal.standardInputIsConsole() && program.terminal.standardOutputIsConsole()) {
        awaitAnyKey(program);
    }
    closeFilesQuietly(program);
}

}  // namespace tomepeek
