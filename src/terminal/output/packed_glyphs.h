// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "console/screen.h"
#include "terminal/output/frame_output.h"

namespace tomepeek {

// A glyph's bytes in a fixed four-byte slot (UTF-8 of the PC's glyphs takes
// at most three), so that a run is copied with one fixed-size store per cell.
struct PackedGlyph {
    std::array<char, 4> bytes{};
    std::uint32_t size = 0;
};
using PackedGlyphs = std::array<PackedGlyph, 256>;

// Every byte's glyph, as UTF-8 or as the ASCII stand-ins.
const PackedGlyphs& packedGlyphs(bool utf8);

// The glyphs of cells from..to-1 (columns from 1). A glyph's slot is copied
// whole, the next glyph's bytes over its spare ones.
static_assert(SCREEN_COLUMNS * sizeof(PackedGlyph::bytes) <= FrameOutput::CAPACITY,
              "a row's glyphs are claimed at once");
inline void putGlyphs(FrameOutput& out, const PackedGlyphs& glyphs,
                      std::span<const Cell, SCREEN_COLUMNS> cells, int from, int to) {
    char* at = out.claim(static_cast<std::size_t>(to - from) * sizeof(PackedGlyph::bytes));
    for (int column = from; column < to; ++column) {
        const PackedGlyph& glyph = glyphs[cells[static_cast<std::size_t>(column - 1)].glyph];
        std::memcpy(at, glyph.bytes.data(), glyph.bytes.size());
        at += glyph.size;
    }
    out.commit(at);
}

}  // namespace tomepeek
