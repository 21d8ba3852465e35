// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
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

inline ChangedSpan changedSpan(std::span<const Cell, SCREEN_COLUMNS> model, const ScreenRow& shown,
                               int width) {
    const auto same = [&](int at) {
        return model[static_cast<std::size_t>(at)] == shown[static_cast<std::size_t>(at)];
    };
    int first = 0;
    while (first < width && same(first)) ++first;
    if (first == width) return {width + 1, width};
    int last = width - 1;
    while (same(last)) --last;
    return {first + 1, last + 1};
}

}  // namespace tomepeek
