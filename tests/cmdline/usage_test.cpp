// SPDX-License-Identifier: MIT
#include "cmdline/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tomepeek {
namespace {

TEST(UsageLines, AreTheNineFixedTexts) {
    // Asserted first because the indexes below reach 8. Index 2 is left to the next test, which
    // checks its parts.
    ASSERT_EQ(usageLines.size(), 9u);
    EXPECT_EQ(usageLines[0], "");
    EXPECT_EQ(usageLines[1], "TOMEPEEK is an utility to read random access help screen files");
    EXPECT_EQ(usageLines[3], " ");
    EXPECT_EQ(usageLines[4], "Syntax: TOMEPEEK  [d:]helpfile.ext  pagelength");
    EXPECT_EQ(usageLines[5], " where  helpfile.ext =  full helpfile name  [drive optional] ");
    EXPECT_EQ(usageLines[6], "        pagelength   =  number of lines per page (between 1 and 23");
    EXPECT_EQ(usageLines[7], "");
    EXPECT_EQ(usageLines[8], "NOTE: The program reads a random file of record length 80.");
}

TEST(UsageLines, ThirdLineIsTheFixedPartABlankAndANoticeOnOneScreenLine) {
    constexpr std::string_view fixed = "made by the TOMEMILL program.";
    std::string_view line = usageLines[2];
    // The fixed part has 29 characters, so the line needs at least 31 for the two index reads
    // below to stay inside it.
    ASSERT_GT(line.size(), fixed.size() + 1);
    EXPECT_EQ(line.substr(0, fixed.size()), fixed);
    EXPECT_EQ(line[fixed.size()], ' ');
    EXPECT_NE(line[fixed.size() + 1], ' ');
    // A line over 80 characters would wrap and push the later usage lines down a row.
    EXPECT_LE(line.size(), 80u);
}

}  // namespace
}  // namespace tomepeek
