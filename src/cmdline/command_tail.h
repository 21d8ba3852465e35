// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tomepeek {

// Entries 1 to 5 hold the words of the command tail; entry 0 is unused.
using ArgWords = std::array<std::string, 6>;

// The program's arguments joined by single blanks, then read as the command
// tail: leading blanks skipped, ended at CR or NUL, a-z in capitals.
std::string readCommandTail(std::span<const std::string> arguments);

// Each blank ends a word; words past the fifth are dropped.
void splitWords(const std::string& tail, ArgWords& words);

}  // namespace tomepeek
