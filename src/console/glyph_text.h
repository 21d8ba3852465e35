#pragma once

#include <cstdint>
#include <string_view>

namespace tomepeek {

// What the terminal is sent for a byte of the screen's character set: its
// glyph in UTF-8, or a printable ASCII stand-in. Never a control. The text
// lives as long as the program.
std::string_view glyphText(std::uint8_t byte, bool utf8);

}  // namespace tomepeek
