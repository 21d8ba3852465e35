// SPDX-License-Identifier: MIT
#pragma once

#include "cmdline/command_line.h"
#include "console/screen.h"
#include "helpfile/help_file.h"

namespace tomepeek {

inline constexpr const char* NEED_PAGE_LENGTH = "ERROR: Need valid page length.";
inline constexpr const char* NO_SUCH_FILE = "ERROR: No file by that name found.";

// Whether the viewer pages with this page length: not zero, and short
// enough that a single-precision counter still counts every record of it.
bool usablePageLength(Real pageLength);

// Sets fileName, pageLength and fileNumber and opens the help file, or ends
// the program with an error line and the usage text.
void parseCommandLine(CommandLine& commandLine, Screen& screen, HelpFiles& helpFiles);

}  // namespace tomepeek
