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
inline constexpr unsigned char SHIFT_TAB = 15;
inline constexpr unsigned char F1 = 59;
inline constexpr unsigned char F2 = 60;
inline constexpr unsigned char F3 = 61;
inline constexpr unsigned char F4 = 62;
inline constexpr unsigned char F5 = 63;
inline constexpr unsigned char F6 = 64;
inline constexpr unsigned char F7 = 65;
inline constexpr unsigned char F8 = 66;
inline constexpr unsigned char F9 = 67;
inline constexpr unsigned char F10 = 68;
inline constexpr unsigned char HOME = 71;
inline constexpr unsigned char UP = 72;
inline constexpr unsigned char PAGE_UP = 73;
inline constexpr unsigned char LEFT = 75;
inline constexpr unsigned char KEYPAD_CENTRE = 76;  // 5 on the keypad
inline constexpr unsigned char RIGHT = 77;
inline constexpr unsigned char END = 79;
inline constexpr unsigned char DOWN = 80;
inline constexpr unsigned char PAGE_DOWN = 81;
inline constexpr unsigned char INSERT = 82;
inline constexpr unsigned char DEL = 83;
inline constexpr unsigned char F11 = 133;
inline constexpr unsigned char F12 = 134;
inline constexpr unsigned char ALT_TAB = 165;
}  // namespace scan

}  // namespace tomepeek
