// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "console/real.h"

namespace tomepeek {

// The numeric value of a text, in double precision: &H/&O/& integers, or a
// decimal with an E or D exponent. Misused "%"/"&" suffixes raise "Type
// mismatch"; a value beyond double precision raises "Overflow".
double numericValue(std::string_view text);

// Nearest single-precision value; "Overflow" above its range, zero below.
Real roundToSingle(double value);

}  // namespace tomepeek
