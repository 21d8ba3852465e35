// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tomepeek::hlp {

// A character as a refusal names it: 'x' (U+0078) where it shows, else its
// code point and, where Unicode names it, the name (U+200B (zero width
// space)); a tab says so.
std::string describeCharacter(char32_t character);

}  // namespace tomepeek::hlp
