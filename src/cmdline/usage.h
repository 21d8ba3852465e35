#pragma once

#include <array>
#include <string_view>

namespace tomepeek {

struct Program;

extern const std::array<std::string_view, 9> usageLines;

// Writes the usage text at the cursor and ends the program.
[[noreturn]] void showUsage(Program& program);

}  // namespace tomepeek
