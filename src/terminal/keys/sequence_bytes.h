// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace tomepeek {

// The bytes of a control sequence after its introducer, in ECMA-48's
// classes: parameters, then intermediates, then one final byte.
constexpr bool isParameter(std::uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
constexpr bool isIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
constexpr bool isFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

}  // namespace tomepeek
