// SPDX-License-Identifier: MIT
// Prints the program's glyph table, one "byte code-point" pair a line in
// hexadecimal, for the help-file tool's test to hold its own copy against.
#include <cstdint>
#include <cstdio>

#include "console/code_page_437.h"

int main() {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto glyph = tomepeek::codePage437ToUnicode(static_cast<std::uint8_t>(byte));
        std::printf("%02X %04X\n", byte, static_cast<unsigned>(glyph));
    }
    return 0;
}
