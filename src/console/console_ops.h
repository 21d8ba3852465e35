// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "console/real.h"
#include "console/screen.h"

namespace tomepeek {

// The console operations the program's logic uses. Out-of-range rows,
// columns and colours raise "Illegal function call".
void clearScreen(Screen& screen);
void setCursor(Screen& screen, int row, int column);
void setColors(Screen& screen, int foreground, int background);
void writeText(Screen& screen, std::string_view text);
void writeLine(Screen& screen, std::string_view text);
void writeNumber(Screen& screen, Real value);
void writeNumberLine(Screen& screen, Real value);

}  // namespace tomepeek
