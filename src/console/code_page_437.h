// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tomepeek {

// The glyph each byte of the PC screen's character set shows, as Unicode.
// Bytes 0-31 and 127 are the PC's pictures, not controls; byte 0 is a blank.
char32_t codePage437ToUnicode(std::uint8_t byte);

// The byte whose glyph is this character, if the character set has it.
std::optional<std::uint8_t> unicodeToCodePage437(char32_t character);

// The UTF-8 form of a Unicode scalar value.
std::string encodeUtf8(char32_t character);

// The UTF-8 form of a byte's glyph.
std::string codePage437ToUtf8(std::uint8_t byte);

}  // namespace tomepeek
