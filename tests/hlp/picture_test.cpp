// SPDX-License-Identifier: MIT
#include "hlp/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/pc_palette.h"
#include "support/decoded_png.h"

namespace tomepeek::hlp {
namespace {

using test_support::CELL_HEIGHT;
using test_support::DecodedPng;
using test_support::decodedPng;

// Draws screens into PNGs and checks the pixels that come back from an independent decoder. Cells
// are set up through put(), whose rows and columns count from 1, as those of cellPixel() do. The
// tests cover the picture's size, the palette, the ninth pixel column and blinking.
void put(Screen& screen, int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
    screen.moveCursor(row, column);
    screen.setAttribute(attribute);
    screen.writeText(std::string(1, static_cast<char>(glyph)));
}

TEST(ScreenPicture, IsTheTextModesWholeScreen) {
    Screen screen;
    // A full block, bright white on black, in the last cell: 80 columns of 9 pixels and 25 rows of
    // 16 give 720 by 400, so its far corner is pixel (719, 399).
    put(screen, 25, 80, 0xDB, 0x0F);
    const DecodedPng picture = decodedPng(screenPicture(screen));
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    EXPECT_EQ(picture.pixel(0, 0), 0x000000U);
    EXPECT_EQ(picture.pixel(719, 399), 0xFFFFFFU) << "the last cell is the bottom right corner";
}

TEST(ScreenPicture, ShowsThePcPalette) {
    Screen screen;
    for (int colour = 0; colour < 16; ++colour) {
        put(screen, 2, colour + 1, 0xDB, attributeFor(colour, 0));  // a full block: all foreground
        // A space shows nothing but background, of which there are eight colours; colour 9 is
        // therefore drawn and expected as colour 1.
        put(screen, 3, colour + 1, ' ', attributeFor(0, colour % 8));
    }
    const DecodedPng picture = decodedPng(screenPicture(screen));
    for (int colour = 0; colour < 16; ++colour) {
        const auto number = static_cast<std::size_t>(colour);
        EXPECT_EQ(picture.cellPixel(2, colour + 1, 4, 8), PC_PALETTE[number])
            << "foreground " << colour;
        EXPECT_EQ(picture.cellPixel(3, colour + 1, 4, 8), PC_PALETTE[number % 8])
            << "background " << colour;
    }
}

TEST(ScreenPicture, ExtendsOnlyTheLineDrawingGlyphsIntoTheNinthColumn) {
    const struct {
        // 0xC0 and 0xDF are the ends of the range whose eighth column is repeated in the ninth;
        // 0xBF and 0xE0 lie just outside it.
        std::uint8_t glyph;
        bool extended;
    } cases[] = {{0xC0, true},  {0xC4, true},  {0xDB, true}, {0xDF, true}, {0xB0, false},
                 {0xBF, false}, {0xE0, false}, {'M', false}, {'_', false}};
    Screen screen;
    for (int i = 0; const auto& test : cases) put(screen, 5, ++i, test.glyph, 0x1E);
    const DecodedPng picture = decodedPng(screenPicture(screen));
    const std::uint32_t yellow = PC_PALETTE[14];
    const std::uint32_t blue = PC_PALETTE[1];
    for (int i = 0; const auto& test : cases) {
        ++i;
        bool eighthShown = false;
        for (int y = 0; y < CELL_HEIGHT; ++y) {
            const std::uint32_t eighth = picture.cellPixel(5, i, 7, y);
            eighthShown = eighthShown || eighth == yellow;
            EXPECT_EQ(picture.cellPixel(5, i, 8, y), test.extended ? eighth : blue)
                << "glyph " << int{test.glyph} << ", line " << y;
        }
        // Guards against an empty check: if the eighth column were blank, a repeated column and a
        // background one would look the same.
        if (test.extended || test.glyph == 0xB0 || test.glyph == '_') {
            EXPECT_TRUE(eighthShown) << "glyph " << int{test.glyph} << " reaches its eighth column";
        }
    }
}

TEST(ScreenPicture, ShowsBlinkingCellsInTheirOnPhase) {
    const struct {
        std::uint8_t attribute;
        std::uint32_t foreground, background;
    } cases[] = {
        {0x87, 0xAAAAAA, 0x000000}, {0xCE, 0xFFFF55, 0xAA0000}, {0xF0, 0x000000, 0xAAAAAA}};
    Screen screen;
    for (int i = 0; const auto& test : cases)
        put(screen, 7, ++i, 0xDC, test.attribute);  // lower half block
    const DecodedPng picture = decodedPng(screenPicture(screen));
    for (int i = 0; const auto& test : cases) {
        ++i;
        EXPECT_EQ(picture.cellPixel(7, i, 4, 15), test.foreground)
            << "attribute " << int{test.attribute};
        EXPECT_EQ(picture.cellPixel(7, i, 4, 0), test.background)
            << "attribute " << int{test.attribute};
    }
}

}  // namespace
}  // namespace tomepeek::hlp
