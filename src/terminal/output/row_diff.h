// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "console/screen.h"

namespace tomepeek {

// The columns (from 1) of the first and last cells among the first `width`
// where the model's row and the terminal's differ; first > last when none
// does.
struct ChangedSpan {
    int first;
    int last;
};

namespace row_diff {

constexpr int CELLS = sizeof(std::uint64_t) / sizeof(Cell);  // to a word
constexpr int BITS = 8 * sizeof(Cell);                       // to a cell
static_assert(sizeof(Cell) == 2 && SCREEN_COLUMNS % (2 * CELLS) == 0);

// The bits where four cells from `at` differ.
inline std::uint64_t difference(const Cell* a, const Cell* b, int at) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x ^ y;
}

// The first and last differing cell of four, of a difference with bits set.
inline int firstIn(std::uint64_t bits) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(bits) / BITS;
    return std::countl_zero(bits) / BITS;
}
inline int lastIn(std::uint64_t bits) {
    if constexpr (std::endian::native == std::endian::little) {
        return CELLS - 1 - std::countl_zero(bits) / BITS;
    }
    return CELLS - 1 - std::countr_zero(bits) / BITS;
}

}  // namespace row_diff

inline ChangedSpan changedSpan(std::span<const Cell, SCREEN_COLUMNS> model, const ScreenRow& shown,
                               int width) {
    using namespace row_diff;
    const Cell* a = model.data();
    const Cell* b = shown.data();
    if (width != SCREEN_COLUMNS) {
        // A terminal narrower than the screen: cell by cell.
        int first = 0;
        while (first < width && a[first] == b[first]) ++first;
        if (first == width) return {width + 1, width};
        int last = width - 1;
        while (a[last] == b[last]) --last;
        return {first + 1, last + 1};
    }
    // A whole row, eight cells to a step. A page turn compares every row of
    // the screen: four cells to a step with the edge masked, for any width,
    // a numbered turn takes some 1,850 instructions more, over its target of
    // 30,000. The tests check this path against the cells one by one.
    int first = 0;
    for (;; first += 2 * CELLS) {
        if (first == SCREEN_COLUMNS) return {width + 1, width};
        const std::uint64_t low = difference(a, b, first);
        const std::uint64_t high = difference(a, b, first + CELLS);
        if ((low | high) == 0) continue;
        first += low != 0 ? firstIn(low) : CELLS + firstIn(high);
        break;
    }
    for (int last = SCREEN_COLUMNS - 2 * CELLS;; last -= 2 * CELLS) {
        const std::uint64_t low = difference(a, b, last);
        const std::uint64_t high = difference(a, b, last + CELLS);
        if ((low | high) == 0) continue;
        last += high != 0 ? CELLS + lastIn(high) : lastIn(low);
        return {first + 1, last + 1};
    }
}

}  // namespace tomepeek
