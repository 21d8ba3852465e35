// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace tomepeek {

// The letters of file names: only ASCII letters have a case here, so that a
// byte of another character set is matched and kept as it is.
constexpr char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool isAsciiLetter(char c) {
    return upperAscii(c) >= 'A' && upperAscii(c) <= 'Z';
}

// Whether name begins with a drive: a letter and a colon.
constexpr bool startsWithDrive(std::string_view name) {
    return name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':';
}

}  // namespace tomepeek
