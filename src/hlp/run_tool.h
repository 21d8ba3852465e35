// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace tomepeek::hlp {

// Runs the tool on its command line (without the program's name) and
// returns its exit status; every failure is said once, on standard error.
int runTool(const std::vector<std::string>& words);

}  // namespace tomepeek::hlp
