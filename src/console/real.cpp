// SPDX-License-Identifier: MIT
#include "console/real.h"

#include <cmath>

#include "console/run_time_error.h"

namespace tomepeek {

namespace {

// Halfway between the largest float and 2^128: from here on (ties go to the
// even neighbour, which is infinity) a value no longer fits.
constexpr WideReal OVERFLOW_THRESHOLD = 0x1p128L - 0x1p103L;

// From here on a Real can no longer count in steps of 1.
constexpr WideReal EXACT_COUNT_LIMIT = 0x1p24L;

// Independent of the floating-point environment's rounding mode.
double roundHalfEven(double wide) {
    double whole = std::floor(wide);
    const double fraction = wide - whole;  // exact for any double
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return whole;
}

template <typename Integer>
Integer toInteger(double value, double lowest, double highest) {
    // A whole number in range, as record and file numbers are, is itself.
    if (value >= lowest && value <= highest) {
        const auto whole = static_cast<std::int64_t>(value);
        if (static_cast<double>(whole) == value) return static_cast<Integer>(whole);
    }
    if (std::isnan(value)) throw RunTimeError(error::OVERFLOW);
    const double rounded = roundHalfEven(value);
    if (rounded < lowest || rounded > highest) throw RunTimeError(error::OVERFLOW);
    return static_cast<Integer>(rounded);
}

}  // namespace

Real storeReal(WideReal value) {
    // The negated test also catches NaN.
    if (!(std::fabs(value) < OVERFLOW_THRESHOLD)) throw RunTimeError(error::OVERFLOW);
    return static_cast<Real>(value);
}

Real addReals(Real a, Real b) {
    return storeReal(static_cast<WideReal>(a) + b);
}

Real subtractReals(Real a, Real b) {
    return storeReal(static_cast<WideReal>(a) - b);
}

Counter storeCounter(WideReal value) {
    const Real single = storeReal(value);
    if (std::fabs(value) < EXACT_COUNT_LIMIT) return single;
    return static_cast<Counter>(value);
}

Real toReal(Counter value) {
    return static_cast<Real>(value);
}

std::int16_t toInt16(Real value) {
    return toInteger<std::int16_t>(value, -32768.0, 32767.0);
}

std::int32_t toInt32(Real value) {
    return toInteger<std::int32_t>(value, -2147483648.0, 2147483647.0);
}

std::int32_t toInt32(Counter value) {
    return toInteger<std::int32_t>(value, -2147483648.0, 2147483647.0);
}

}  // namespace tomepeek
