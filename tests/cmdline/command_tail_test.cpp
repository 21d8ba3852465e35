// SPDX-License-Identifier: MIT
#include "cmdline/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tomepeek {
namespace {

// Checks the two steps from program arguments to words: readCommandTail joins the arguments into
// one capitalised string, and splitWords cuts such a string into the entries of ArgWords. tailOf
// and wordsOf wrap them so that each case is one line. The split cases start from a ready-made
// tail, so a fault in joining does not show up there.
std::string tailOf(std::vector<std::string> arguments) {
    return readCommandTail(arguments);
}

TEST(CommandTail, JoinsArgumentsAndReadsThemInCapitals) {
    EXPECT_EQ(tailOf({"help.scr", "20"}), "HELP.SCR 20");
    EXPECT_EQ(tailOf({"a:\\dir\\Help.Scr", "20x"}), "A:\\DIR\\HELP.SCR 20X");
    // Only a-z change; bytes above 127 and punctuation stay as they are.
    EXPECT_EQ(tailOf({"\x82t\xe9", "&h1f"}), "\x82T\xe9 &H1F");
}

TEST(CommandTail, SkipsLeadingBlanksOnlyAndKeepsTrailingOnes) {
    EXPECT_EQ(tailOf({}), "");
    EXPECT_EQ(tailOf({"   "}), "");
    EXPECT_EQ(tailOf({"", "", ""}), "");
    EXPECT_EQ(tailOf({"  x", "20  "}), "X 20  ");
    EXPECT_EQ(tailOf({"\tx"}), "\tX");
}

TEST(CommandTail, EndsAtCarriageReturnOrNul) {
    EXPECT_EQ(tailOf({"x\r20"}), "X");
    // The length is given because a plain literal would end at the NUL and never test it.
    EXPECT_EQ(tailOf({std::string("x\0 20", 5)}), "X");
    // The joining blank comes before the carriage return, so it stays.
    EXPECT_EQ(tailOf({"x", "\r"}), "X ");
    EXPECT_EQ(tailOf({"\r", "x"}), "");
}

ArgWords wordsOf(const std::string& tail) {
    ArgWords words{};
    splitWords(tail, words);
    return words;
}

TEST(SplitWords, EachBlankMovesToTheNextEntry) {
    EXPECT_EQ(wordsOf("HELP.SCR 20"), (ArgWords{"", "HELP.SCR", "20", "", "", ""}));
    // Two blanks leave entry 2 empty, so the page length lands in entry 3.
    EXPECT_EQ(wordsOf("HELP.SCR  20"), (ArgWords{"", "HELP.SCR", "", "20", "", ""}));
    // Trailing blanks move on to entries that stay empty.
    EXPECT_EQ(wordsOf("HELP.SCR 20   "), (ArgWords{"", "HELP.SCR", "20", "", "", ""}));
    // A tab belongs to the word.
    EXPECT_EQ(wordsOf("HELP.SCR\t20"), (ArgWords{"", "HELP.SCR\t20", "", "", "", ""}));
    EXPECT_EQ(wordsOf(""), ArgWords{});
}

TEST(SplitWords, DropsWordsPastTheFifth) {
    EXPECT_EQ(wordsOf("A B C D E F G"), (ArgWords{"", "A", "B", "C", "D", "E"}));
    // Five blanks move from entry 1 to entry 6, which does not exist, so the word is dropped.
    EXPECT_EQ(wordsOf("A     SIXTH"), (ArgWords{"", "A", "", "", "", ""}));
    // The entry count runs far past the array here; nothing may be written outside it.
    EXPECT_EQ(wordsOf(std::string(1000, ' ') + "X"), ArgWords{});
}

}  // namespace
}  // namespace tomepeek
