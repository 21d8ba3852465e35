// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

#include "console/screen.h"

namespace tomepeek {

extern const std::array<std::string_view, 9> usageLines;

// Writes the usage text at the cursor and ends the program.
[[noreturn]] void showUsage(Screen& screen);

}  // namespace tomepeek
