// SPDX-License-Identifier: MIT
#include "cmdline/parse_command_line.h"

#include "cmdline/command_tail.h"
#include "cmdline/file_presence.h"
#include "cmdline/numeric_value.h"
#include "cmdline/usage.h"
#include "console/console_ops.h"

namespace tomepeek {

namespace {

// From here on adding 1 no longer changes a single-precision counter, so a
// page this long would never end.
constexpr Real PAGE_LENGTH_LIMIT = 16'777'216.0f;

}  // namespace

// A missing or non-numeric second word reads as 0 in numericValue, so the test against 0 refuses
// that case as well.
bool usablePageLength(Real pageLength) {
    return pageLength != 0 && pageLength < PAGE_LENGTH_LIMIT;
}

void parseCommandLine(CommandLine& commandLine, Screen& screen, HelpFiles& helpFiles) {
    std::string commandTail = readCommandTail(commandLine.arguments);
    if (commandTail.empty()) showUsage(screen);

    splitWords(commandTail, commandLine.argWords);
    commandLine.fileName = commandLine.argWords[1];

    commandLine.pageLength = roundToSingle(numericValue(commandLine.argWords[2]));
    if (!usablePageLength(commandLine.pageLength)) {
        writeLine(screen, NEED_PAGE_LENGTH);
        showUsage(screen);
    }

    Real present = 0;
    fileExists(helpFiles.services, commandLine.fileName, present);
    if (present == 0) {
        writeLine(screen, NO_SUCH_FILE);
        showUsage(screen);
    }

    commandLine.fileNumber = toInt16(static_cast<Real>(freeFileNumber(helpFiles)));
    openHelpFile(helpFiles, commandLine.fileName, commandLine.fileNumber, RECORD_LENGTH);
}

}  // namespace tomepeek
