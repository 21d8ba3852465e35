// SPDX-License-Identifier: MIT
#include "cmdline/usage.h"

#include <string>
#include <string_view>
#include <vector>

#include "console/console_ops.h"
#include "console/program_end.h"

namespace tomepeek {

const std::array<std::string_view, 9> USAGE_LINES = {
    "",
    "TOMEPEEK is an utility to read random access help screen files",
    "made by the TOMEMILL program. (c) TOMEPEEK developers",
    " ",
    "Syntax: TOMEPEEK  [d:]helpfile.ext  pagelength",
    " where  helpfile.ext =  full helpfile name  [drive optional] ",
    "        pagelength   =  number of lines per page (between 1 and 23",
    "",
    "NOTE: The program reads a random file of record length 80.",
};

void showUsage(Screen& screen) {
    for (std::string_view line : USAGE_LINES) writeLine(screen, line);
    endProgram(ExitStatus::usageShown);
}

std::string usageText() {
    std::string text;
    for (std::string_view line : USAGE_LINES) (text += line) += '\n';
    return text;
}

StandardOption standardOptionOf(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return StandardOption::none;
    if (arguments.front() == "--help") return StandardOption::help;
    if (arguments.front() == "--version") return StandardOption::version;
    return StandardOption::none;
}

}  // namespace tomepeek
