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

// Rounding for operations that take integers: halves go to the even
// neighbour, a value outside the target's range raises "Overflow".
std::int16_t toInt16(Real value);
std::int32_t toInt32(Real value);

}  // namespace tomepeek
