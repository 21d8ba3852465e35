// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cmdline/command_tail.h"
#include "console/real.h"

namespace tomepeek {

// What the command line gives the viewer, with the words it was read from.
struct CommandLine {
    explicit CommandLine(std::vector<std::string> args) : arguments(std::move(args)) {}

    std::vector<std::string>
        arguments;  // as the system hands them over, without the program's name
    ArgWords argWords{};
    std::string fileName;
    Real pageLength = 0;
    std::int16_t fileNumber = 0;
};

}  // namespace tomepeek
