// SPDX-License-Identifier: MIT
#include "terminal/output/packed_glyphs.h"

#include <algorithm>

#include "console/glyph_text.h"

namespace tomepeek {

namespace {

// Copies glyph texts into fixed-size slots, one table for each value of `utf8`, and lends out the
// one asked for.
PackedGlyphs packed(const GlyphTable& glyphs) {
    PackedGlyphs table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        // A text longer than the slot would be cut to its four bytes.
        table[byte].size =
            static_cast<std::uint32_t>(std::min(glyphs[byte].size(), table[byte].bytes.size()));
        std::copy_n(glyphs[byte].begin(), table[byte].size, table[byte].bytes.begin());
    }
    return table;
}

}  // namespace

const PackedGlyphs& packedGlyphs(bool utf8) {
    // Both are built on the first call and kept, so callers may hold the reference.
    static const std::array<PackedGlyphs, 2> TABLES{packed(glyphTable(false)),
                                                    packed(glyphTable(true))};
    return TABLES[utf8 ? 1 : 0];
}

}  // namespace tomepeek
