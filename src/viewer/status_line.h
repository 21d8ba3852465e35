// SPDX-License-Identifier: MIT
#pragma once

namespace tomepeek {

// drawStatusLine writes the labels; the other two fill in their numbers.
struct Program;

void drawStatusLine(Program& program);
void showScreenNumber(Program& program);
void showLineNumber(Program& program);

}  // namespace tomepeek
