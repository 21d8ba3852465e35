// SPDX-License-Identifier: MIT
#include "cmdline/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/run_time_error.h"

namespace tomepeek {
namespace {

struct ValueCase {
    std::string text;
    double value;
};

class NumericValueOf : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NumericValueOf, GivesTheValue) {
    const ValueCase& c = GetParam();
    // Compared without tolerance, so the parser has to reach the very double the compiler makes of
    // the expected literal, for 0.1 as well.
    EXPECT_EQ(numericValue(c.text), c.value) << "text: \"" << c.text << "\"";
}

// The longest leading number counts and the rest is ignored: "1.2.3" gives 1.2, and a text that
// starts with none gives 0. Blanks, tabs and line ends are skipped even between digits, so "- 2 .
// 5" is -2.5. D opens an exponent as E does, and an exponent without digits counts as zero, which
// is why "20DAYS" is still 20. A huge exponent is no error when the result is zero or too small to
// hold.
INSTANTIATE_TEST_SUITE_P(
    Decimal, NumericValueOf,
    ::testing::Values(ValueCase{"20", 20}, ValueCase{"20X", 20}, ValueCase{"X20", 0},
                      ValueCase{"", 0}, ValueCase{"-", 0}, ValueCase{".", 0}, ValueCase{"-5", -5},
                      ValueCase{"+20", 20}, ValueCase{"0.5", 0.5}, ValueCase{".5", 0.5},
                      ValueCase{"5.", 5}, ValueCase{"1.2.3", 1.2}, ValueCase{"100", 100},
                      ValueCase{"  20", 20}, ValueCase{"\t\r\n20", 20}, ValueCase{"2\t0", 20},
                      ValueCase{"- 2 . 5", -2.5}, ValueCase{"1D2", 100}, ValueCase{"1d2", 100},
                      ValueCase{"1e+2", 100}, ValueCase{"25E-1", 2.5}, ValueCase{"1E", 1},
                      ValueCase{"1E-", 1}, ValueCase{"20DAYS", 20}, ValueCase{"1E-50", 1E-50},
                      ValueCase{"0E99999", 0}, ValueCase{"1E-99999999999999999999", 0},
                      ValueCase{"0.1", 0.1}, ValueCase{"20!", 20}, ValueCase{"20#", 20},
                      ValueCase{"20%", 20}, ValueCase{"-32768%", -32768},
                      ValueCase{"40000&", 40000}, ValueCase{"-2147483648&", -2147483648.0},
                      ValueCase{"1.7976931348623157E308", std::numeric_limits<double>::max()},
                      ValueCase{"4.9E-324", std::numeric_limits<double>::denorm_min()}));

// "&H" reads hexadecimal, "&O" or a bare "&" octal, and a digit outside the base ends the number:
// "&18" is 1. Results of up to 16 bits are taken as signed, so "&HFFFF" is -1, while the & suffix
// widens it to 65535. "&H10000" needs 32 bits and stays positive; "&HFFFFFFFF" fills them and is
// -1 again. Unlike in decimal text, a blank after the prefix ends the number, and a sign may
// follow the prefix.
INSTANTIATE_TEST_SUITE_P(HexAndOctal, NumericValueOf,
                         ::testing::Values(ValueCase{"&H14", 20}, ValueCase{"&h14", 20},
                                           ValueCase{"&O24", 20}, ValueCase{"&o24", 20},
                                           ValueCase{"&24", 20}, ValueCase{"&17", 15},
                                           ValueCase{"  &H14", 20}, ValueCase{"&H1g", 1},
                                           ValueCase{"&18", 1}, ValueCase{"&H", 0},
                                           ValueCase{"&", 0}, ValueCase{"&H 14", 0},
                                           ValueCase{"&HFFFF", -1}, ValueCase{"&H8000", -32768},
                                           ValueCase{"&HFFFF&", 65535}, ValueCase{"&H10000", 65536},
                                           ValueCase{"&HFFFFFFFF", -1}, ValueCase{"&H-14", -20},
                                           ValueCase{"&+17", 15}, ValueCase{"&HFFFF%", -1}));

struct ErrorCase {
    std::string text;
    int error;
};

class NumericValueRefuses : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(NumericValueRefuses, WithTheRunTimeError) {
    const ErrorCase& c = GetParam();
    try {
        double value = numericValue(c.text);
        // Reached only when nothing was thrown; without it a value wrongly accepted would skip the
        // catch and pass.
        ADD_FAILURE() << "\"" << c.text << "\" gave " << value;
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number(), c.error) << "text: \"" << c.text << "\"";
    }
}

// The % and & suffixes take only whole numbers written without a point or an exponent, so "5.%"
// and "1E2%" are refused although 5 and 100 are whole. The ranges are those of signed 16 and 32
// bits: 32768% fails here, while -32768% is accepted in the decimal cases.
INSTANTIATE_TEST_SUITE_P(Suffixes, NumericValueRefuses,
                         ::testing::Values(ErrorCase{"2.5%", error::TYPE_MISMATCH},
                                           ErrorCase{"2.5&", error::TYPE_MISMATCH},
                                           ErrorCase{"5.%", error::TYPE_MISMATCH},
                                           ErrorCase{"1E2%", error::TYPE_MISMATCH},
                                           ErrorCase{"1E&", error::TYPE_MISMATCH},
                                           ErrorCase{"40000%", error::TYPE_MISMATCH},
                                           ErrorCase{"32768%", error::TYPE_MISMATCH},
                                           ErrorCase{"2147483648&", error::TYPE_MISMATCH},
                                           ErrorCase{"&H10000%", error::TYPE_MISMATCH}));

// 1.8E308 lies just above the largest double, about 1.7977E308. The last two are both 2^32, the
// first value that does not fit 32 bits.
INSTANTIATE_TEST_SUITE_P(TooLarge, NumericValueRefuses,
                         ::testing::Values(ErrorCase{"1E400", error::OVERFLOW},
                                           ErrorCase{"-1E400", error::OVERFLOW},
                                           ErrorCase{"1.8E308", error::OVERFLOW},
                                           ErrorCase{"1E99999999999999999999", error::OVERFLOW},
                                           ErrorCase{"&H100000000", error::OVERFLOW},
                                           ErrorCase{"&O40000000000", error::OVERFLOW}));

TEST(NumericValue, HandlesTenThousandDigitWordsExactly) {
    EXPECT_EQ(numericValue(std::string(10000, '0') + "5"), 5);
    // This is 5E-10001, far below the smallest double, so it becomes zero; with 300 zeros the 5 is
    // still within range.
    EXPECT_EQ(numericValue("0." + std::string(10000, '0') + "5"), 0);
    EXPECT_EQ(numericValue("0." + std::string(300, '0') + "5"), 5E-301);

    try {
        numericValue(std::string(10000, '9'));
        ADD_FAILURE() << "ten thousand nines should not fit a double";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number(), error::OVERFLOW);
    }
    // The same digits that overflow above fit once the exponent is applied: the value is a hair
    // under 1E10 and rounds to it, so range can be judged only after scaling.
    EXPECT_EQ(numericValue(std::string(10000, '9') + "E-9990"), 1E10);

    // 2^53 + 1 lies exactly halfway between two doubles and rounds to the
    // even one; any further nonzero digit, however far out, tips it up.
    EXPECT_EQ(numericValue("9007199254740993"), 9007199254740992.0);
    EXPECT_EQ(numericValue("9007199254740993." + std::string(5000, '0') + "1"), 9007199254740994.0);
    EXPECT_EQ(numericValue("9007199254740993" + std::string(5000, '0') + "1E-5001"),
              9007199254740994.0);
}

TEST(RoundToSingle, RoundsToTheNearestFloat) {
    EXPECT_EQ(roundToSingle(20), 20.0f);
    EXPECT_EQ(roundToSingle(0.1), 0.1f);
    // 2^24 + 1 lies halfway between two floats and goes to the even one.
    EXPECT_EQ(roundToSingle(16777217), 16777216.0f);
    EXPECT_EQ(roundToSingle(-2.5), -2.5f);
    EXPECT_EQ(roundToSingle(1E-50), 0.0f);
    // The smallest float is about 1.4E-45: 1.5E-45 rounds to it, while 0.5E-45 is under half of it
    // and becomes zero.
    EXPECT_EQ(roundToSingle(1.5E-45), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(roundToSingle(0.5E-45), 0.0f);
    EXPECT_EQ(roundToSingle(3.4E38), 3.4E38f);
    // Just below the halfway point above the largest float, it still rounds down.
    EXPECT_EQ(roundToSingle(std::nextafter(0x1.ffffffp127, 0.0)),
              std::numeric_limits<float>::max());
}

TEST(RoundToSingle, RaisesOverflowAboveTheFloatRange) {
    // 0x1.ffffffp127 is exactly halfway between the largest float and 2^128. The tie goes up, out
    // of range, so it raises the error that its lower neighbour in the test above does not.
    for (double value : {1E39, -1E39, 3.5E38, 0x1.ffffffp127, 1E300}) {
        try {
            Real rounded = roundToSingle(value);
            ADD_FAILURE() << value << " gave " << rounded;
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.number(), error::OVERFLOW) << value;
        }
    }
}

}  // namespace
}  // namespace tomepeek
