// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tomepeek {

// What a keyboard poll gives: empty when no key waits, one character for a
// key with a character code, or code 0 and the PC scan code for a key
// without one.
using KeyText = std::string;

inline KeyText characterKey(unsigned char code) {
    return KeyText(1, static_cast<char>(code));
}
inline KeyText extendedKey(unsigned char scanCode) {
    return KeyText{'\0', static_cast<char>(scanCode)};
}

// The character code of the key that leaves.
inline constexpr unsigned char ESC_CODE = 27;

namespace scan {
inline constexpr unsigned char f1 = 59;
inline constexpr unsigned char f2 = 60;
inline constexpr unsigned char f3 = 61;
inline constexpr unsigned char f4 = 62;
inline constexpr unsigned char f5 = 63;
inline constexpr unsigned char f6 = 64;
inline constexpr unsigned char f7 = 65;
inline constexpr unsigned char f8 = 66;
inline constexpr unsigned char f9 = 67;
inline constexpr unsigned char f10 = 68;
inline constexpr unsigned char home = 71;
inline constexpr unsigned char up = 72;
inline constexpr unsigned char pageUp = 73;
inline constexpr unsigned char left = 75;
inline constexpr unsigned char right = 77;
inline constexpr unsigned char end = 79;
inline constexpr unsigned char down = 80;
inline constexpr unsigned char pageDown = 81;
inline constexpr unsigned char insert = 82;
inline constexpr unsigned char del = 83;
inline constexpr unsigned char f11 = 133;
inline constexpr unsigned char f12 = 134;
}  // namespace scan

}  // namespace tomepeek
