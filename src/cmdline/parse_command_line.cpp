#include "cmdline/parse_command_line.h"

#include "cmdline/command_tail.h"
#include "cmdline/file_presence.h"
#include "cmdline/numeric_value.h"
#include "cmdline/usage.h"
#include "console/console_ops.h"
#include "helpfile/help_file.h"
#include "viewer/program.h"

namespace tomepeek {

namespace {

// From here on adding 1 no longer changes a single-precision counter, so a
// page this long would never end.
constexpr Real PAGE_LENGTH_LIMIT = 16'777'216.0f;

bool usablePageLength(Real pageLength) {
    return pageLength != 0 && pageLength < PAGE_LENGTH_LIMIT;
}

}  // namespace

void parseCommandLine(Program& program) {
    std::string commandTail = readCommandTail(program.arguments);
    if (commandTail.empty()) showUsage(program);

    splitWords(commandTail, program.argWords);
    program.fileName = program.argWords[1];

    program.pageLength = roundToSingle(numericValue(program.argWords[2]));
    if (!usablePageLength(program.pageLength)) {
        writeLine(program.screen, NEED_PAGE_LENGTH);
        showUsage(program);
    }

    Real present = 0;
    fileExists(program.helpFiles.services, program.fileName, present);
    if (present == 0) {
        writeLine(program.screen, NO_SUCH_FILE);
        showUsage(program);
    }

    program.fileNumber = static_cast<Real>(freeFileNumber(program.helpFiles));
    openHelpFile(program.helpFiles, program.fileName, toInt16(program.fileNumber), RECORD_LENGTH);
}

}  // namespace tomepeek
