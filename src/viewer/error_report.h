// SPDX-License-Identifier: MIT
#pragma once

#include "console/run_time_error.h"

namespace tomepeek {

struct Program;

// Writes the report of a run-time error to standard output (through the
// screen model when standard output is the console), prompts for a key when
// both standard input and output are the console, and closes every file.
void reportRunTimeError(Program& program, const RunTimeError& failure);

}  // namespace tomepeek
