// SPDX-License-Identifier: MIT
#include "console/run_time_error.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tomepeek {
namespace {

// The numbers as the report prints them, beside their messages.
TEST(ErrorMessage, EveryNumberHasItsMessage) {
    // The numbers are written as literals, not taken from the error constants, so a changed
    // constant cannot alter the expectation along with the result.
    const struct {
        int number;
        std::string_view message;
    } cases[] = {{5, "Illegal function call"},    {6, "Overflow"},
                 {13, "Type mismatch"},           {14, "Out of string space"},
                 {52, "Bad file name or number"}, {53, "File not found"},
                 {54, "Bad file mode"},           {55, "File already open"},
                 {57, "Device I/O error"},        {59, "Bad record length"},
                 {63, "Bad record number"},       {64, "Bad file name"},
                 {67, "Too many files"},          {68, "Device unavailable"},
                 {70, "Permission denied"},       {71, "Disk not ready"},
                 {72, "Disk-media error"},        {75, "Path/File access error"},
                 {76, "Path not found"}};
    for (const auto& test : cases) {
        EXPECT_EQ(errorMessage(test.number), test.message) << test.number;
        // The string_view on the right makes this a comparison of characters, not of pointers.
        EXPECT_EQ(RunTimeError(test.number).what(), test.message) << test.number;
    }
    // Ties two named constants to the literal numbers used in the table.
    EXPECT_EQ(error::BAD_RECORD_NUMBER, 63);
    EXPECT_EQ(error::PATH_FILE_ACCESS_ERROR, 75);
}

TEST(ErrorMessage, UnknownNumbersAreUnprintable) {
    // Takes in gaps between known numbers, such as 7 and 51, as well as 77, one past the highest
    // known number, and a negative one.
    for (int number : {0, 1, 7, 51, 77, 255, -1}) {
        EXPECT_EQ(errorMessage(number), "Unprintable error") << number;
    }
}

TEST(RunTimeError, CarriesItsNumberAndThePlaceThatRaisedIt) {
    // Must stay directly above the construction of the error, because the expected line is this
    // one plus 1.
    const auto before = SourcePlace::current();
    const RunTimeError failure(error::BAD_RECORD_NUMBER);
    EXPECT_EQ(failure.number(), 63);
    EXPECT_EQ(failure.where().line(), before.line() + 1);
    EXPECT_STREQ(failure.where().fileName(), before.fileName());
}

}  // namespace
}  // namespace tomepeek
