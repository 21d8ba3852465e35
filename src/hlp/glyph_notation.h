// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tomepeek::hlp {

// How a help file's bytes are written as text, so that any file comes back
// from its text byte for byte: each byte as the glyph the screen shows for
// it, except the bytes whose glyph would not read back (byte 0, a blank,
// and the bytes that act as controls on the screen), which are written as
// their Unicode control pictures, U+2400 plus the byte.

inline constexpr int TAB_WIDTH = 8;
// Ends the last line of a file whose last record is shorter than 80 bytes.
inline constexpr char32_t SHORT_END = 0x2404;

// The character a byte is written as.
char32_t notationOf(std::uint8_t byte);

// The byte a character of the notation stands for, if any.
std::optional<std::uint8_t> byteOf(char32_t character);

// What a byte does on the screen in place of showing its glyph ("a bell",
// "cursor up"), if it is one of those.
std::optional<std::string> controlActionOf(std::uint8_t byte);

}  // namespace tomepeek::hlp
