// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "hlp/run_tool.h"

// Passes the arguments to runTool and returns its exit status.
int main(int argc, char** argv) {
    return tomepeek::hlp::runTool(std::vector<std::string>(argv + 1, argv + argc));
}
