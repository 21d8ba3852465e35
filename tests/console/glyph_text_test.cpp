// SPDX-License-Identifier: MIT
#include "console/glyph_text.h"

#include <gtest/gtest.h>

#include "console/code_page_437.h"
#include "support/test_terminal.h"

namespace tomepeek {
namespace {

TEST(GlyphText, NoByteIsSentAsAControl) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        // A fresh one-cell terminal for each byte, so a problem or glyph from an earlier byte
        // cannot hide this one's result.
        test_support::TestTerminal terminal(1, 1);
        // With true the text is UTF-8, and the terminal must decode it to the very glyph the code
        // page table gives. With false it is a single ASCII character.
        terminal.feed(glyphText(byte, true));
        EXPECT_TRUE(terminal.problems().empty()) << value;
        EXPECT_EQ(terminal.at(1, 1).character, codePage437ToUnicode(byte)) << value;

        const std::string_view ascii = glyphText(byte, false);
        // Asserted before ascii[0] is read, since an empty text would have no first character.
        ASSERT_EQ(ascii.size(), 1u) << value;
        EXPECT_TRUE(ascii[0] >= ' ' && ascii[0] <= '~') << value;
        // Printable ASCII stands for itself. Byte 127 is left out because its glyph is a house
        // shape, shown as '^'.
        if (value >= 32 && value < 127) {
            EXPECT_EQ(ascii[0], value);
        }
    }
}

TEST(GlyphText, AsciiStandInsLookLikeTheGlyphs) {
    struct Case {
        int byte;
        char standIn;
    };
    for (const Case& c :
         {Case{0, ' '},   Case{7, '.'},   Case{27, '<'},  Case{127, '^'}, Case{130, 'e'},
          Case{154, 'U'}, Case{176, ':'}, Case{178, '#'}, Case{179, '|'}, Case{186, '|'},
          Case{196, '-'}, Case{205, '-'}, Case{201, '+'}, Case{197, '+'}, Case{206, '+'},
          Case{217, '+'}, Case{219, '#'}, Case{225, 'B'}, Case{241, '+'}, Case{255, ' '}}) {
        EXPECT_EQ(glyphText(static_cast<std::uint8_t>(c.byte), false)[0], c.standIn) << c.byte;
    }
}

}  // namespace
}  // namespace tomepeek
