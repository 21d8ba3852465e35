// SPDX-License-Identifier: MIT
#pragma once

namespace tomepeek {

struct Program;

// The program's own logic from first step to last; ends by throwing
// ProgramEnd (or a RunTimeError), never by returning.
[[noreturn]] void runViewer(Program& program);
[[noreturn]] void finishViewer(Program& program);
void waitForKey(Program& program);

}  // namespace tomepeek
