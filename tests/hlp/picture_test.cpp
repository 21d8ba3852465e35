// SPDX-License-Identifier: MIT
#include "hlp/picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/pc_palette.h"

namespace tomepeek::hlp {
namespace {

constexpr int CELL_WIDTH = 9;
constexpr int CELL_HEIGHT = 16;

// A PNG decoded to RGB by libpng, which the picture's renderer does not use.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::uint32_t pixel(int x, int y) const {
        const auto at = static_cast<std::size_t>(3 * (y * width + x));
        return std::uint32_t{rgb[at]} << 16 | std::uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
    }
    // Pixel (x, y) of the cell at row and column, all counted as on the screen.
    std::uint32_t cellPixel(int row, int column, int x, int y) const {
        return pixel((column - 1) * CELL_WIDTH + x, (row - 1) * CELL_HEIGHT + y);
    }
};

Picture decoded(const std::vector<std::uint8_t>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        throw std::runtime_error(std::string("not a PNG: ") + image.message);
    }
    image.format = PNG_FORMAT_RGB;
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        throw std::runtime_error(std::string("a broken PNG: ") + image.message);
    }
    return picture;
}

void put(Screen& screen, int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
    screen.moveCursor(row, column);
    screen.setAttribute(attribute);
    screen.writeText(std::string(1, static_cast<char>(glyph)));
}

TEST(ScreenPicture, IsTheTextModesWholeScreen) {
    Screen screen;
    put(screen, 25, 80, 0xDB, 0x0F);
    const Picture picture = decoded(screenPicture(screen));
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    EXPECT_EQ(picture.pixel(0, 0), 0x000000U);
    EXPECT_EQ(picture.pixel(719, 399), 0xFFFFFFU) << "the last cell is the bottom right corner";
}

TEST(ScreenPicture, ShowsThePcPalette) {
    Screen screen;
    for (int colour = 0; colour < 16; ++colour) {
        put(screen, 2, colour + 1, 0xDB, attributeFor(colour, 0));  // a full block: all foreground
        put(screen, 3, colour + 1, ' ', attributeFor(0, colour % 8));
    }
    const Picture picture = decoded(screenPicture(screen));
    for (int colour = 0; colour < 16; ++colour) {
        const auto number = static_cast<std::size_t>(colour);
        EXPECT_EQ(picture.cellPixel(2, colour + 1, 4, 8), PC_PALETTE[number]) << "foreground " << colour;
        EXPECT_EQ(picture.cellPixel(3, colour + 1, 4, 8), PC_PALETTE[number % 8]) << "background " << colour;
    }
}

TEST(ScreenPicture, ExtendsOnlyTheLineDrawingGlyphsIntoTheNinthColumn) {
    const struct {
        std::uint8_t glyph;
        bool extended;
    } cases[] = {{0xC0, true},  {0xC4, true},  {0xDB, true},  {0xDF, true}, {0xB0, false},
                 {0xBF, false}, {0xE0, false}, {'M', false}, {'_', false}};
    Screen screen;
    for (int i = 0; const auto& test : cases) put(screen, 5, ++i, test.glyph, 0x1E);
    const Picture picture = decoded(screenPicture(screen));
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
        if (test.extended || test.glyph == 0xB0 || test.glyph == '_') {
            EXPECT_TRUE(eighthShown) << "glyph " << int{test.glyph} << " reaches its eighth column";
        }
    }
}

TEST(ScreenPicture, ShowsBlinkingCellsInTheirOnPhase) {
    const struct {
        std::uint8_t attribute;
        std::uint32_t foreground, background;
    } cases[] = {{0x87, 0xAAAAAA, 0x000000}, {0xCE, 0xFFFF55, 0xAA0000}, {0xF0, 0x000000, 0xAAAAAA}};
    Screen screen;
    for (int i = 0; const auto& test : cases) put(screen, 7, ++i, 0xDC, test.attribute);  // lower half block
    const Picture picture = decoded(screenPicture(screen));
    for (int i = 0; const auto& test : cases) {
        ++i;
        EXPECT_EQ(picture.cellPixel(7, i, 4, 15), test.foreground) << "attribute " << int{test.attribute};
        EXPECT_EQ(picture.cellPixel(7, i, 4, 0), test.background) << "attribute " << int{test.attribute};
    }
}

}  // namespace
}  // namespace tomepeek::hlp
