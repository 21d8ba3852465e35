// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key_text.h"

namespace tomepeek {

// What the complete escape sequences of common terminals (xterm, vt220,
// the Linux console, rxvt) stand for as PC keys, with the PC's codes for
// Shift, Ctrl and Alt on them. Nothing for a sequence that is no key.

// ESC [ params intermediates final
std::optional<KeyText> csiKey(std::string_view params, std::string_view intermediates, char final);
// ESC [ number ; modifier final, xterm's form of a key with Shift, Alt or
// Ctrl: the number is 1 before a letter.
std::optional<KeyText> xtermKey(int number, char final, int modifier);
// ESC O params final
std::optional<KeyText> ss3Key(std::string_view params, char final);
// ESC [ [ letter (Linux console F1-F5)
std::optional<KeyText> linuxFunctionKey(char letter);
// ESC followed by this byte: the PC's Alt code of the key it is on, for the
// printable ASCII characters but the blank.
std::optional<KeyText> altKey(std::uint8_t byte);
// The key with Alt held as well, as the PC reports it; a key without an Alt
// code stays as it is.
KeyText withAlt(const KeyText& key);

}  // namespace tomepeek
