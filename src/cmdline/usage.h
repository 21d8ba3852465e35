// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace tomepeek {

extern const std::array<std::string_view, 9> USAGE_LINES;

// Writes the usage text at the cursor and ends the program.
[[noreturn]] void showUsage(Screen& screen);

// The usage text as lines of standard output.
std::string usageText();

// What every program answers before it does its work, asked by a command
// line of exactly `--help` or `--version`; any other command line names a
// help file and a page length.
enum class StandardOption { none, help, version };
StandardOption standardOptionOf(const std::vector<std::string>& arguments);

}  // namespace tomepeek
