// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace tomepeek::test_support {

inline constexpr int CELL_WIDTH = 9;
inline constexpr int CELL_HEIGHT = 16;

// A PNG decoded to RGB by libpng, which the picture's renderer does not use.
struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::uint32_t pixel(int x, int y) const;
    // Pixel (x, y) of the text cell at row and column, counted from 1.
    std::uint32_t cellPixel(int row, int column, int x, int y) const {
        return pixel((column - 1) * CELL_WIDTH + x, (row - 1) * CELL_HEIGHT + y);
    }
};

// Raises std::runtime_error when png is no PNG libpng can read.
DecodedPng decodedPng(const std::vector<std::uint8_t>& png);

}  // namespace tomepeek::test_support
