// SPDX-License-Identifier: MIT
#include "console/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "console/run_time_error.h"

namespace tomepeek {
namespace {

Real fromBits(std::uint32_t bits) {
    return std::bit_cast<Real>(bits);
}

// Each expectation follows from the float's exact decimal value (in the
// comment where it is not the literal itself).
TEST(NumberText, PlainForm) {
    const struct {
        Real value;
        const char* expected;
    } cases[] = {
        {0.0f, " 0 "},
        {-0.0f, " 0 "},
        {1.0f, " 1 "},
        {-5.0f, "-5 "},
        {12.0f, " 12 "},
        {5.4f, " 5.4 "},   // 5.400000095...
        {0.05f, " .05 "},  // 0.0500000007...
        {-0.05f, "-.05 "},
        {0.1f, " .1 "},  // 0.100000001...
        {1000.0f, " 1000 "},
        {2.5f, " 2.5 "},
        {5.5f, " 5.5 "},
        {-123.456f, "-123.456 "},  // 123.456001281...
        {9999999.0f, " 9999999 "},
        {1e-7f, " .0000001 "},  // 1.00000001168...E-7, e = -7
        {0.1234567f, " .1234567 "},
        {1e-2f, " .01 "},      // 0.00999999977...: 9999999|7 carries into a new digit
        {1e-6f, " .000001 "},  // 9.99999997475...E-7 carries to 1E-06, still plain
    };
    for (const auto& test : cases) {
        EXPECT_EQ(numberText(test.value), test.expected) << test.value;
    }
}

TEST(NumberText, ExponentForm) {
    const struct {
        Real value;
        const char* expected;
    } cases[] = {
        {10000000.0f, " 1E+07 "},  // eight integer digits
        {16777216.0f, " 1.677722E+07 "},
        {12345680.0f, " 1.234568E+07 "},
        {-12345680.0f, "-1.234568E+07 "},
        {100000000.0f, " 1E+08 "},
        {99999992.0f, " 9.999999E+07 "},                       // 99999995 is stored as this
        {1e12f, " 1E+12 "},                                    // 999999995904: 9999999|9 carries
        {1e-8f, " 1E-08 "},                                    // 9.99999993922...E-9 carries
        {0.01234567f, " 1.234567E-02 "},                       // 0.0123456697...
        {std::numeric_limits<Real>::max(), " 3.402823E+38 "},  // 3402823|4669...
        {std::numeric_limits<Real>::min(), " 1.175494E-38 "},  // 1175494|3508...
        {std::numeric_limits<Real>::denorm_min(), " 1.401298E-45 "},
        {-fromBits(2), "-2.802597E-45 "},  // 2802596|9286...
    };
    for (const auto& test : cases) {
        EXPECT_EQ(numberText(test.value), test.expected) << test.value;
    }
}

// An exact eighth digit of 5 with nothing behind it rounds up, where a
// ties-to-even conversion would keep an even seventh digit.
TEST(NumberText, ExactHalfOnTheEighthDigitRoundsUp) {
    EXPECT_EQ(numberText(12345665.0f), " 1.234567E+07 ");
    EXPECT_EQ(numberText(12345675.0f), " 1.234568E+07 ");
    EXPECT_EQ(numberText(1234566.5f), " 1234567 ");
    EXPECT_EQ(numberText(-1234566.5f), "-1234567 ");
    EXPECT_EQ(numberText(16777214.0f), " 1.677721E+07 ");  // 1677721|4 stays
}

TEST(NumberText, LongestTextHasFourteenCharacters) {
    EXPECT_EQ(numberText(-fromBits(0x00012345)).size(), 14u);
}

TEST(NumberText, NonFiniteValueCountsAsOverflow) {
    try {
        numberText(std::numeric_limits<Real>::infinity());
        FAIL() << "no error";
    } catch (const RunTimeError& failure) {
        EXPECT_EQ(failure.number(), error::OVERFLOW);
    }
}

}  // namespace
}  // namespace tomepeek
