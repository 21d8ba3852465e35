// SPDX-License-Identifier: MIT
#include "console/real.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "console/run_time_error.h"
#include "support/run_time_errors.h"

namespace tomepeek {
namespace {

using test_support::errorOf;

// Checks how wide results are narrowed to Real, to 16-bit and 32-bit integers and to Counter.
// Rounding goes to the nearest value with ties to even and comes before the range check, so a
// value just past a limit may still be accepted. Whatever does not fit raises the overflow error,
// while results too small for a Real pass quietly.
constexpr Real FLOAT_MAX = std::numeric_limits<Real>::max();

TEST(StoreReal, RoundsToNearestWithTiesToEven) {
    EXPECT_EQ(storeReal(1.0L + 0x1p-24L), 1.0f);                        // tie, down to even
    EXPECT_EQ(storeReal(1.0L + 3 * 0x1p-24L), 1.0f + 0x1p-22f);         // tie, up to even
    EXPECT_EQ(storeReal(1.0L + 0x1p-24L + 0x1p-60L), 1.0f + 0x1p-23f);  // just above the tie
    EXPECT_EQ(storeReal(-(1.0L + 3 * 0x1p-24L)), -(1.0f + 0x1p-22f));
}

// The smallest subnormal is 2^-149. 2^-151 is a quarter of it and so rounds to zero. The sign of a
// zero is not checked, since -0.0f equals 0.0f.
TEST(StoreReal, TinyResultsPassAsSubnormalOrZero) {
    EXPECT_EQ(storeReal(0x1p-149L), std::numeric_limits<Real>::denorm_min());
    EXPECT_EQ(storeReal(0x1p-151L), 0.0f);
    EXPECT_EQ(storeReal(-1e-4000L), 0.0f);
}

TEST(StoreReal, OnlyResultsThatRoundToInfinityOverflow) {
    // Below the halfway point to 2^128 the result still rounds to the largest float.
    EXPECT_EQ(storeReal(0x1p128L - 0x1p103L - 0x1p70L), FLOAT_MAX);
    EXPECT_EQ(storeReal(-(0x1p128L - 0x1p103L - 0x1p70L)), -FLOAT_MAX);
    // 2^128 - 2^103 lies exactly halfway between the largest float and 2^128, and the tie goes up
    // to infinity. NaN is reported as overflow too.
    for (const WideReal value :
         {0x1p128L - 0x1p103L, -(0x1p128L - 0x1p103L), 1e39L,
          std::numeric_limits<WideReal>::infinity(), std::numeric_limits<WideReal>::quiet_NaN()}) {
        EXPECT_EQ(errorOf([&] { storeReal(value); }), error::OVERFLOW) << value;
    }
}

TEST(RealArithmetic, RoundsOnceWhenStored) {
    EXPECT_EQ(addReals(16777216.0f, 1.0f), 16777216.0f);  // 16777217 ties to even
    EXPECT_EQ(addReals(16777216.0f, 3.0f), 16777220.0f);  // 16777219 ties to even
    // Floats just below 1 are 2^-24 apart, so this difference is a tie and goes to the even 1.0f.
    EXPECT_EQ(subtractReals(1.0f, 0x1p-25f), 1.0f);
    EXPECT_EQ(subtractReals(5.0f, 7.5f), -2.5f);
    EXPECT_EQ(storeReal(WideReal{0x1p-100f} * 0x1p-60f), 0.0f);  // too small passes as zero
}

TEST(RealArithmetic, ResultsTooLargeOverflow) {
    EXPECT_EQ(errorOf([] { addReals(FLOAT_MAX, FLOAT_MAX); }), error::OVERFLOW);
    EXPECT_EQ(errorOf([] { subtractReals(-FLOAT_MAX, FLOAT_MAX); }), error::OVERFLOW);
    // The wide product 1e40 is itself finite; the error arises when it is stored.
    EXPECT_EQ(errorOf([] { storeReal(WideReal{1e20f} * 1e20f); }), error::OVERFLOW);
}

TEST(ToInteger, RoundsHalvesToEven) {
    // 0.49999997f is the largest float below one half. Adding 0.5 in float arithmetic and
    // truncating would give 1 for it.
    const struct {
        Real value;
        int expected;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0}, {-0.5f, 0},
                 {1.5f, 2}, {2.4f, 2}, {2.6f, 3},   {-2.6f, -3}, {7.0f, 7}, {0.49999997f, 0}};
    for (const auto& test : cases) {
        EXPECT_EQ(toInt16(test.value), test.expected) << test.value;
        EXPECT_EQ(toInt32(test.value), test.expected) << test.value;
    }
}

TEST(ToInteger, IgnoresTheCurrentRoundingMode) {
    const int saved = std::fegetround();
    std::fesetround(FE_UPWARD);
    const std::int16_t up = toInt16(2.5f);
    const std::int32_t down = toInt32(-3.5f);
    // Restored before the expectations so that the checks and later tests run in the usual mode.
    // Rounding upward would have given 3 and -3.
    std::fesetround(saved);
    EXPECT_EQ(up, 2);
    EXPECT_EQ(down, -4);
}

TEST(ToInt16, RangeEndsAfterRounding) {
    EXPECT_EQ(toInt16(32767.0f), 32767);
    EXPECT_EQ(toInt16(32767.4f), 32767);
    EXPECT_EQ(toInt16(-32768.5f), -32768);  // tie goes to the even end of the range
    // 32767.5 ties to the even 32768 and is out of range, whereas -32768.5 above ties to -32768
    // and is in.
    for (const Real value : {32767.5f, 32768.0f, -32769.0f, -32768.6f, 1e30f, -FLOAT_MAX,
                             std::numeric_limits<Real>::quiet_NaN()}) {
        EXPECT_EQ(errorOf([&] { toInt16(value); }), error::OVERFLOW) << value;
    }
}

TEST(ToInt32, RangeEnds) {
    EXPECT_EQ(toInt32(2147483520.0f), 2147483520);  // the largest float below 2^31
    EXPECT_EQ(toInt32(-2147483648.0f), std::numeric_limits<std::int32_t>::min());
    // The first two values are the nearest floats outside the range; below -2^31 floats are 256
    // apart.
    for (const Real value : {2147483648.0f, -2147483904.0f, 1e10f, FLOAT_MAX,
                             std::numeric_limits<Real>::quiet_NaN()}) {
        EXPECT_EQ(errorOf([&] { toInt32(value); }), error::OVERFLOW) << value;
    }
}

// In this range a Counter has no more precision than a Real: 8388609.5 and 8388610.5 both become
// 8388610.
TEST(StoreCounter, BelowTwoToTheTwentyFourthItIsTheReal) {
    for (const WideReal value : {0.0L, 2.5L, -2.5L, 1.0L + 0x1p-24L, 5.5L, 8388609.5L, 8388610.5L,
                                 16777215.0L, 16777215.5L, 16777215.75L, -16777215.5L, 1e-40L}) {
        EXPECT_EQ(storeCounter(value), Counter{storeReal(value)}) << value;
    }
}

TEST(StoreCounter, FromTwoToTheTwentyFourthItCountsExactly) {
    EXPECT_EQ(storeCounter(16777216.0L + 1), 16777217.0);
    // 16777217 + 2.5 keeps both its odd unit and its half, which a Real of this size cannot hold.
    EXPECT_EQ(storeCounter(WideReal{storeCounter(16777217.0L)} + 2.5L), 16777219.5);
    EXPECT_EQ(storeCounter(-16777219.0L), -16777219.0);
    EXPECT_EQ(toReal(16777217.0), 16777216.0f);  // shown as the Real it is nearest
    EXPECT_EQ(toInt32(Counter{16777217.5}), 16777218);
    EXPECT_EQ(toInt32(Counter{16777218.5}), 16777218);
    EXPECT_EQ(toInt32(Counter{2147483647.0}), 2147483647);
    for (const WideReal value : {1e39L, -1e39L, std::numeric_limits<WideReal>::quiet_NaN()}) {
        EXPECT_EQ(errorOf([&] { storeCounter(value); }), error::OVERFLOW) << value;
    }
    // The tie rounds to 2147483648, one above the range.
    EXPECT_EQ(errorOf([] { toInt32(Counter{2147483647.5}); }), error::OVERFLOW);
}

}  // namespace
}  // namespace tomepeek
