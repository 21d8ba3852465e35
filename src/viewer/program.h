// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cmdline/command_line.h"
#include "console/key_text.h"
#include "console/real.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "helpfile/file_services.h"
#include "helpfile/help_file.h"

namespace tomepeek {

// The program-wide state of one run. A test builds a fresh one.
struct Program {
    Program(Terminal& terminalDevice, FileServices& fileServices, std::vector<std::string> args)
        : terminal(terminalDevice), helpFiles(fileServices), commandLine(std::move(args)) {}

    // Held by reference, so the terminal must outlive this object.
    Terminal& terminal;
    HelpFiles helpFiles;
    Screen screen;
    CommandLine commandLine;

    Counter lineNumber = 0;
    Counter screenNumber = 0;
    // Counts the records of a page: a whole number below the page length's
    // bound, so single precision would count it alike.
    std::int32_t pageLine = 0;
    HelpRecord recordBuffer{};
    KeyText keyText;
    // The two keys the paging loop tells from every other.
    const KeyText escKey = characterKey(ESC_CODE);
    const KeyText pgUpKey = extendedKey(scan::PAGE_UP);
};

}  // namespace tomepeek
