// SPDX-License-Identifier: MIT
#include "console/glyph_text.h"

#include <array>
#include <string>

#include "console/ascii_glyphs.h"
#include "console/code_page_437.h"

namespace tomepeek {
namespace {

// Built once so a frame does no per-cell conversion.
template <typename Glyph, typename Make>
std::array<Glyph, 256> tableOf(Make make) {
    std::array<Glyph, 256> table{};
    // The index is wider than a byte on purpose: a std::uint8_t would wrap from 255 to 0 and the
    // loop would never end.
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = make(static_cast<std::uint8_t>(byte));
    }
    return table;
}

}  // namespace

const GlyphTable& glyphTable(bool utf8) {
    if (utf8) {
        static const auto TEXTS = tableOf<std::string>(codePage437ToUtf8);
        static const auto VIEWS = tableOf<std::string_view>(
            [](std::uint8_t byte) { return std::string_view(TEXTS[byte]); });
        return VIEWS;
    }
    static const auto CHARACTERS = tableOf<char>(asciiStandIn);
    static const auto VIEWS = tableOf<std::string_view>(
        [](std::uint8_t byte) { return std::string_view(&CHARACTERS[byte], 1); });
    return VIEWS;
}

std::string_view glyphText(std::uint8_t byte, bool utf8) {
    return glyphTable(utf8)[byte];
}

}  // namespace tomepeek
