// SPDX-License-Identifier: MIT
#include "cmdline/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tomepeek {
namespace {

// Pins the usage text entry by entry, blank strings and the single space at index 3 included. The
// size is asserted first so that a short list stops the test before an index runs past its end.
// Entry 2 is left to the second test, which checks its fixed start and its shape.
TEST(UsageLines, AreTheNineFixedTexts) {
    ASSERT_EQ(USAGE_LINES.size(), 9u);
    EXPECT_EQ(USAGE_LINES[0], "");
    EXPECT_EQ(USAGE_LINES[1], "TOMEPEEK is an utility to read random access help screen files");
    EXPECT_EQ(USAGE_LINES[3], " ");
    EXPECT_EQ(USAGE_LINES[4], "Syntax: TOMEPEEK  [d:]helpfile.ext  pagelength");
    EXPECT_EQ(USAGE_LINES[5], " where  helpfile.ext =  full helpfile name  [drive optional] ");
    EXPECT_EQ(USAGE_LINES[6], "        pagelength   =  number of lines per page (between 1 and 23");
    EXPECT_EQ(USAGE_LINES[7], "");
    EXPECT_EQ(USAGE_LINES[8], "NOTE: The program reads a random file of record length 80.");
}

TEST(UsageLines, ThirdLineIsTheFixedPartABlankAndANoticeOnOneScreenLine) {
    constexpr std::string_view FIXED = "made by the TOMEMILL program.";
    std::string_view line = USAGE_LINES[2];
    // The size must exceed 30, which is 29 fixed characters plus the blank, so index 30 read below
    // exists.
    ASSERT_GT(line.size(), FIXED.size() + 1);
    EXPECT_EQ(line.substr(0, FIXED.size()), FIXED);
    EXPECT_EQ(line[FIXED.size()], ' ');
    EXPECT_NE(line[FIXED.size() + 1], ' ');
    EXPECT_LE(line.size(), 80u);
}

}  // namespace
}  // namespace tomepeek
