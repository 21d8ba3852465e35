// SPDX-License-Identifier: MIT
#pragma once

#include "console/program_end.h"

namespace tomepeek {

struct Program;

// Runs the viewer to its end and reports a run-time error once, here at the
// top. Returns the exit status; the terminal is the caller's to restore.
// What else ends the run passes through to the caller (program_end.h).
ExitStatus runProgram(Program& program);

}  // namespace tomepeek
