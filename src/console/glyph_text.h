// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tomepeek {

// What the terminal is sent for a byte of the screen's character set: its
// glyph in UTF-8, or a printable ASCII stand-in. Never a control. The text
// lives as long as the program.
std::string_view glyphText(std::uint8_t byte, bool utf8);

// The same for all 256 bytes at once, for a renderer that looks up every cell.
using GlyphTable = std::array<std::string_view, 256>;
const GlyphTable& glyphTable(bool utf8);

}  // namespace tomepeek
