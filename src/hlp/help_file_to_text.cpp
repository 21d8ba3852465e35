// SPDX-License-Identifier: MIT
#include "hlp/help_file_to_text.h"

#include <array>

#include "console/code_page_437.h"
#include "helpfile/help_file.h"
#include "hlp/glyph_notation.h"

namespace tomepeek::hlp {

namespace {

// Writes a record as one line of UTF-8, taking each byte's text from a table built once, on first
// use.
const std::array<std::string, 256>& notationTexts() {
    static const auto TEXTS = [] {
        std::array<std::string, 256> table;
        for (int byte = 0; byte < 256; ++byte) {
            table[static_cast<std::size_t>(byte)] =
                encodeUtf8(notationOf(static_cast<std::uint8_t>(byte)));
        }
        return table;
    }();
    return TEXTS;
}

}  // namespace

std::string recordAsText(std::span<const std::uint8_t> record) {
    const bool full = record.size() == RECORD_LENGTH;
    std::size_t shown = record.size();
    // A full record is 'AB' and 78 blanks, say, and becomes "AB"; padding restores it. A short
    // record keeps its blanks, since they count towards its length.
    if (full)
        while (shown > 0 && record[shown - 1] == ' ') --shown;
    std::string line;
    // A character takes at most three UTF-8 bytes here; the 4 covers the short-end mark and the
    // line feed.
    line.reserve(shown * 3 + 4);
    const auto& texts = notationTexts();
    for (const std::uint8_t byte : record.first(shown)) line += texts[byte];
    if (!full) line += encodeUtf8(SHORT_END);
    line += '\n';
    return line;
}

}  // namespace tomepeek::hlp
