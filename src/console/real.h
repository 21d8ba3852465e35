// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <limits>

namespace tomepeek {

// Every numeric variable of the program is single precision; intermediate
// results carry a 64-bit significand (long double on x86-64) until stored.
using Real = float;
using WideReal = long double;

static_assert(std::numeric_limits<WideReal>::digits == 64,
              "long double must carry a 64-bit significand: with fewer, sums round twice and "
              "page and line numbers, the page length's conversion and the overflow limit drift");

// Rounds to single precision, to nearest even. A result too large raises
// "Overflow"; one too small passes as zero or a subnormal.
Real storeReal(WideReal value);

Real addReals(Real a, Real b);
Real subtractReals(Real a, Real b);

// The viewer's record and page counters. A Real stops counting at 2^24,
// where adding 1 rounds back (a file above 1.34 GB would page for ever), so
// a counter keeps double precision from there on. Below 2^24 it holds
// exactly the Real that the same arithmetic gives; the screen shows it as
// that Real.
using Counter = double;

// Rounds like storeReal while the result is below 2^24 in size, keeps it
// in double precision beyond; raises "Overflow" where storeReal does.
Counter storeCounter(WideReal value);
// The counter's nearest Real, for its written form.
Real toReal(Counter value);

// Rounding for operations that take integers: halves go to the even
// neighbour, a value outside the target's range raises "Overflow".
std::int16_t toInt16(Real value);
std::int32_t toInt32(Real value);
std::int32_t toInt32(Counter value);

}  // namespace tomepeek
