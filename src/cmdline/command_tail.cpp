// SPDX-License-Identifier: MIT
#include "cmdline/command_tail.h"

#include <cstddef>

namespace tomepeek {

// Joins the program's arguments into one line with a to z in capitals, then cuts that line into
// numbered words. readCommandTail strips leading blanks, which matters to splitWords: a blank in
// front would leave word 1 empty.
std::string readCommandTail(std::span<const std::string> arguments) {
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += arguments[i];
    }

    std::string tail;
    std::size_t position = joined.find_first_not_of(' ');
    if (position == std::string::npos) return tail;
    for (; position < joined.size(); ++position) {
        char c = joined[position];
        if (c == '\r' || c == '\0') break;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        tail += c;
    }
    return tail;
}

void splitWords(const std::string& tail, ArgWords& words) {
    std::size_t index = 1;
    for (char c : tail) {
        // Blanks are not merged: "A  20" with two blanks fills entry 1 with A, leaves entry 2
        // empty and puts 20 in entry 3.
        if (c == ' ') {
            ++index;
            // Every later character would belong to a sixth or later word,
            // which has no entry.
            if (index >= words.size()) return;
        } else {
            words[index] += c;
        }
    }
}

}  // namespace tomepeek
