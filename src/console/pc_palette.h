// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace tomepeek {

// The colour text screen's sixteen colours as its display adapter shows
// them (0xRRGGBB), by colour number: the screen model's colours mean these,
// whatever theme a terminal has for its own colour numbers.
inline constexpr std::array<std::uint32_t, 16> PC_PALETTE{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The colour numbers the program itself uses.
namespace colour {
inline constexpr int BLACK = 0;
inline constexpr int LIGHT_GREY = 7;
inline constexpr int BRIGHT_WHITE = 15;
}  // namespace colour

constexpr int redOf(std::uint32_t rgb) {
    return static_cast<int>((rgb >> 16) & 0xFF);
}
constexpr int greenOf(std::uint32_t rgb) {
    return static_cast<int>((rgb >> 8) & 0xFF);
}
constexpr int blueOf(std::uint32_t rgb) {
    return static_cast<int>(rgb & 0xFF);
}

}  // namespace tomepeek
