// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace tomepeek {

// A printable ASCII character that looks like a byte's glyph, for terminals
// without UTF-8: box drawing as + - |, shades and blocks as : and #, letters
// without their accents. Never a control; byte 0 is a blank.
char asciiStandIn(std::uint8_t byte);

}  // namespace tomepeek
