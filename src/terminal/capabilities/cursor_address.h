// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace tomepeek {

// The entry's cursor addressing worked out: loading tries it on the screen's
// corners before taking the entry's `cup`, and the renderer writes through it.
// Appends the terminfo cursor-address string `cup` formatted for a row and
// column counted from 1. Understands the parameter codes real entries use
// (%i %p1-%p9 %d with width %c %'x' %{n} %+ %- %%); for anything else, a
// step whose result leaves int, or a position below 1, it appends nothing
// and returns false.
bool appendCursorAddress(std::string& out, std::string_view cup, int row, int column);

}  // namespace tomepeek
