// SPDX-License-Identifier: MIT
#include "console/code_page_437.h"

#include <gtest/gtest.h>

#include <set>

namespace tomepeek {
namespace {

// The samples include bytes below 32 and byte 127, which have glyphs of their own here: byte 27 is
// a left arrow, not an escape.
TEST(CodePage437, GlyphsOfTheBytesThatMatter) {
    struct Case {
        int byte;
        const char* utf8;
    };
    for (const Case& c :
         {Case{0, " "}, Case{1, "\u263A"}, Case{27, "\u2190"}, Case{65, "A"}, Case{127, "\u2302"},
          Case{176, "\u2591"}, Case{179, "\u2502"}, Case{201, "\u2554"}, Case{205, "\u2550"},
          Case{219, "\u2588"}, Case{223, "\u2580"}, Case{255, "\u00A0"}}) {
        EXPECT_EQ(codePage437ToUtf8(static_cast<std::uint8_t>(c.byte)), c.utf8) << c.byte;
    }
}

TEST(CodePage437, NoByteShowsAsAControlAndAllButBlanksAreDistinct) {
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = codePage437ToUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_GE(glyph, U' ') << byte;
        // Leaves out DEL and the control range 0x80 to 0x9F. The no-break space of byte 255 is
        // 0xA0, just past that range, so it passes and counts as distinct from the plain blank.
        EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << byte;
        seen.insert(glyph);
    }
    EXPECT_EQ(seen.size(), 255u);  // byte 0 and byte 32 are both a blank
}

TEST(CodePage437, ReverseLookupFindsTheByte) {
    EXPECT_EQ(unicodeToCodePage437(U'\u00E9'), 130);
    EXPECT_EQ(unicodeToCodePage437(U'a'), 'a');
    // Bytes 0 and 32 share this glyph, and the reverse lookup must settle on 32.
    EXPECT_EQ(unicodeToCodePage437(U' '), ' ');
    // The euro sign has no byte in this code page, so the lookup answers with nothing instead of a
    // substitute.
    EXPECT_EQ(unicodeToCodePage437(U'\u20AC'), std::nullopt);
}

}  // namespace
}  // namespace tomepeek
