// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "console/real.h"

namespace tomepeek::hlp {

enum class Command { make, text, picture, html, help, version };

// What the command line asks for. Names are as typed; "-" is standard
// input or output.
struct ToolRequest {
    Command command = Command::help;
    std::string input;
    std::string output = "-";
    Real pageLength = 23;
    std::string pageLengthWord = "23";
    long page = 1;
};

// A command line that asks for nothing the tool does: said with the usage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the words after the program's name; raises UsageError.
ToolRequest parseToolCommandLine(const std::vector<std::string>& words);

// The usage text, ending in a line feed.
std::string toolUsage();

}  // namespace tomepeek::hlp
