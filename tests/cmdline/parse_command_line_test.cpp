// SPDX-License-Identifier: MIT
#include "cmdline/parse_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/usage.h"
#include "console/program_end.h"
#include "console/run_time_error.h"
#include "support/fake_file_services.h"
#include "support/screen_text.h"

namespace tomepeek {
namespace {

using test_support::FakeFileServices;

// A row's text without its trailing blanks.
std::string shownText(const Screen& screen, int row) {
    const std::string text = test_support::rowText(screen, row);
    // In a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The rows from the top: the error line if any, then the usage text.
std::vector<std::string> expectedRows(const std::string& errorLine) {
    std::vector<std::string> rows;
    if (!errorLine.empty()) rows.push_back(errorLine);
    for (std::string_view line : USAGE_LINES) {
        // Trimmed the same way as shownText trims a row, so the two lists can be compared
        // directly.
        rows.emplace_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    return rows;
}

struct CommandLineRun {
    explicit CommandLineRun(std::vector<std::string> arguments)
        : helpFiles(services), commandLine(std::move(arguments)) {
        services.addFile("/work/Help.Scr", std::string(160, 'r'));
        services.addDirectory("/work/DOCS");
        services.setCurrentDirectory("/work");
    }

    // The end the program took, or nothing when parseCommandLine returned.
    std::optional<ExitStatus> parse() {
        // Only ProgramEnd is turned into a result. A RunTimeError passes through to the test, and
        // the last two tests depend on that.
        try {
            parseCommandLine(commandLine, screen, helpFiles);
        } catch (const ProgramEnd& end) {
            return end.status;
        }
        return std::nullopt;
    }

    std::vector<std::string> topRows(std::size_t count) const {
        std::vector<std::string> rows;
        for (int row = 1; row <= static_cast<int>(count); ++row) {
            rows.push_back(shownText(screen, row));
        }
        return rows;
    }

    // Has to stay declared before helpFiles, which is built from it: members are constructed in
    // the order they are declared.
    FakeFileServices services;
    HelpFiles helpFiles;
    Screen screen;
    CommandLine commandLine;
};

struct RefusedCase {
    std::vector<std::string> arguments;
    std::string errorLine;  // empty: the usage text alone
};

class ParseCommandLineRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ParseCommandLineRefuses, WithTheErrorLineAndTheUsageText) {
    const RefusedCase& c = GetParam();
    CommandLineRun run(c.arguments);

    EXPECT_EQ(run.parse(), ExitStatus::usageShown);

    std::vector<std::string> expected = expectedRows(c.errorLine);
    EXPECT_EQ(run.topRows(expected.size()), expected);
    // The row after the expected text has to be blank, so surplus output is caught too.
    EXPECT_EQ(shownText(run.screen, static_cast<int>(expected.size()) + 1), "");
    // The refusal comes before an open is even tried, not after one that is then undone.
    EXPECT_EQ(run.services.count(FakeFileServices::Call::open), 0);
    EXPECT_TRUE(run.helpFiles.openFiles.empty());
}

// A first word that is empty or blank brings the usage text without an error line, even when a
// valid name and length follow it.
INSTANTIATE_TEST_SUITE_P(NoArguments, ParseCommandLineRefuses,
                         ::testing::Values(RefusedCase{{}, ""}, RefusedCase{{"   "}, ""},
                                           RefusedCase{{"", ""}, ""},
                                           RefusedCase{{"\r", "HELP.SCR", "20"}, ""}));

// These lengths are missing or come out as zero, or are too large. "X20" and "&H" have no leading
// number, and 1E-50 becomes zero as a float. An empty second word keeps its place, so the "20"
// after it is not moved up, and a tab inside one argument does not split it. 16777216 is 2^24,
// where adding one to a float gives the same float back.
INSTANTIATE_TEST_SUITE_P(
    PageLength, ParseCommandLineRefuses,
    ::testing::Values(RefusedCase{{"help.scr"}, NEED_PAGE_LENGTH},
                      // Judged before the file, so a missing file is not what is reported.
                      RefusedCase{{"missing.scr"}, NEED_PAGE_LENGTH},
                      RefusedCase{{"missing.scr", "X20"}, NEED_PAGE_LENGTH},
                      RefusedCase{{"help.scr", "", "20"}, NEED_PAGE_LENGTH},
                      RefusedCase{{"help.scr\t20"}, NEED_PAGE_LENGTH},
                      RefusedCase{{"help.scr", "0"}, NEED_PAGE_LENGTH},
                      RefusedCase{{"help.scr", "1E-50"}, NEED_PAGE_LENGTH},
                      RefusedCase{{"help.scr", "&H"}, NEED_PAGE_LENGTH},
                      // So long a page would never end: the counters stop growing there.
                      RefusedCase{{"help.scr", "16777216"}, NEED_PAGE_LENGTH},
                      RefusedCase{{"help.scr", "1E30"}, NEED_PAGE_LENGTH}));

// Each case has a usable page length, so the check gets as far as the file. "docs" does exist, but
// as a directory.
INSTANTIATE_TEST_SUITE_P(File, ParseCommandLineRefuses,
                         ::testing::Values(RefusedCase{{"missing.scr", "20"}, NO_SUCH_FILE},
                                           RefusedCase{{"docs", "20"}, NO_SUCH_FILE},
                                           RefusedCase{{"nodir\\help.scr", "20"}, NO_SUCH_FILE},
                                           RefusedCase{{"a:help.scr", "20"}, NO_SUCH_FILE}));

struct AcceptedCase {
    std::vector<std::string> arguments;
    Real pageLength;
};

class ParseCommandLineAccepts : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(ParseCommandLineAccepts, OpensTheFileInCapitalsUnderFileNumberOne) {
    const AcceptedCase& c = GetParam();
    CommandLineRun run(c.arguments);

    ASSERT_EQ(run.parse(), std::nullopt);

    // The name is kept in capitals whatever was typed, and without the leading blanks one of the
    // cases has.
    EXPECT_EQ(run.commandLine.fileName, "HELP.SCR");
    EXPECT_EQ(run.commandLine.pageLength, c.pageLength);
    EXPECT_EQ(run.commandLine.fileNumber, 1);
    ASSERT_EQ(run.helpFiles.openFiles.size(), 1u);
    EXPECT_EQ(run.helpFiles.openFiles[0].fileNumber, 1);
    EXPECT_EQ(run.helpFiles.openFiles[0].recordLength, RECORD_LENGTH);
    // One handle for one table entry: the search for the file leaves nothing else open.
    EXPECT_EQ(run.services.openHandles(), 1u);
    EXPECT_EQ(shownText(run.screen, 1), "");
}

// Negative and fractional lengths are accepted, and words after the second are ignored. 16777215
// is the largest whole length below the refused 2^24. 1.5E-45 rounds to the smallest float, the
// same one 1.4E-45f names; it is not zero, so it passes where 1E-50 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineAccepts,
    ::testing::Values(AcceptedCase{{"help.scr", "20"}, 20}, AcceptedCase{{"HELP.SCR", "20"}, 20},
                      AcceptedCase{{"  help.scr", "20X", "3", "4", "5", "6"}, 20},
                      AcceptedCase{{"help.scr", "20  "}, 20},
                      AcceptedCase{{"help.scr", "&H14"}, 20},
                      AcceptedCase{{"help.scr", "&O24"}, 20},
                      AcceptedCase{{"help.scr", "100"}, 100}, AcceptedCase{{"help.scr", "-5"}, -5},
                      AcceptedCase{{"help.scr", "0.5"}, 0.5f},
                      AcceptedCase{{"help.scr", "16777215"}, 16777215},
                      AcceptedCase{{"help.scr", "-1E30"}, -1E30f},
                      AcceptedCase{{"help.scr", "1.5E-45"}, 1.4E-45f}));

TEST(ParseCommandLine, OpensTheNameAsFoundOnDisk) {
    CommandLineRun run({"help.scr", "20"});
    ASSERT_EQ(run.parse(), std::nullopt);
    std::vector<std::string> opened;
    for (const auto& call : run.services.log()) {
        if (call.call == FakeFileServices::Call::open) opened.push_back(call.path);
    }
    // Typed in small letters and kept as HELP.SCR, the name still reaches the file services in the
    // spelling the directory has.
    EXPECT_EQ(opened, std::vector<std::string>{"Help.Scr"});
}

TEST(ParseCommandLine, TakesTheLowestFreeFileNumber) {
    CommandLineRun run({"help.scr", "20"});
    run.services.addFile("/work/OTHER.SCR");
    // Takes number 1 beforehand, so parsing has to settle on 2.
    openHelpFile(run.helpFiles, "OTHER.SCR", 1, RECORD_LENGTH);

    ASSERT_EQ(run.parse(), std::nullopt);
    EXPECT_EQ(run.commandLine.fileNumber, 2);
}

TEST(ParseCommandLine, AnUnusablePageLengthWordIsARunTimeError) {
    // 1E39 fits a double but not a float, while 1E400 already fails as a double; both end in the
    // same overflow error.
    for (const auto& [word, number] :
         {std::pair{"2.5%", error::TYPE_MISMATCH}, std::pair{"40000%", error::TYPE_MISMATCH},
          std::pair{"1E39", error::OVERFLOW}, std::pair{"1E400", error::OVERFLOW}}) {
        // The file is missing on purpose: the error for the length word has to come before any
        // verdict on the file.
        CommandLineRun run({"missing.scr", word});
        try {
            run.parse();
            ADD_FAILURE() << word << " was taken";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.number(), number) << word;
        }
        // A run-time error leaves the screen untouched, with neither an error line nor the usage
        // text.
        EXPECT_EQ(shownText(run.screen, 1), "") << word;
    }
}

TEST(ParseCommandLine, AFailingOpenIsARunTimeError) {
    CommandLineRun run({"help.scr", "20"});
    // Set without a path, so it applies to whichever spelling is opened.
    run.services.fail(FakeFileServices::Call::open, FileFailure::accessRefused);
    // Which error a failure maps to is the record access's business.
    EXPECT_THROW(run.parse(), RunTimeError);
    // A failed open must not leave an entry behind, or its file number would count as taken.
    EXPECT_TRUE(run.helpFiles.openFiles.empty());
}

}  // namespace
}  // namespace tomepeek
