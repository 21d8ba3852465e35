// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/program_end.h"
#include "support/fake_file_services.h"
#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "viewer/program.h"
#include "viewer/run_program.h"
#include "viewer/status_line.h"

namespace tomepeek {
namespace {

using test_support::FakeFileServices;
using test_support::rowText;
using test_support::ScriptedTerminal;
using test_support::ScriptedTermination;

const KeyText ESC = characterKey(27);
const KeyText PG_UP = extendedKey(scan::PAGE_UP);
const KeyText SPACE = characterKey(' ');

std::string numberedRecords(int count) {
    std::string data;
    for (int n = 1; n <= count; ++n) {
        std::string line =
            "RECORD " + std::string(4 - std::to_string(n).size(), '0') + std::to_string(n);
        data += line.append(80 - line.size(), ' ');
    }
    return data;
}

// One run of the whole program over an in-memory file system.
struct ViewerRun {
    ViewerRun(std::string contents, std::vector<std::string> arguments, std::vector<KeyText> keys)
        : terminal(std::move(keys)), program(terminal, files, std::move(arguments)) {
        files.setCurrentDirectory("/help");
        files.addFile("/help/help.hlp", std::move(contents));
    }

    ExitStatus run() { return status = runProgram(program); }

    // Record numbers read, in order, from the positions of the reads.
    std::vector<long> recordsRead() const {
        std::vector<long> numbers;
        for (const auto& call : files.log()) {
            if (call.call == FakeFileServices::Call::readAt) {
                numbers.push_back(static_cast<long>(call.position / 80) + 1);
            }
        }
        return numbers;
    }

    const Screen& frame(std::size_t index) const { return terminal.frames.at(index); }

    FakeFileServices files;
    ScriptedTerminal terminal;
    Program program;
    ExitStatus status = ExitStatus::runTimeError;
};

TEST(Viewer, PagesForwardBackAndLeavesOnEsc) {
    ViewerRun viewer(numberedRecords(100), {"help.hlp", "20"}, {SPACE, PG_UP, ESC});
    EXPECT_EQ(viewer.run(), ExitStatus::normal);
    ASSERT_EQ(viewer.terminal.frames.size(), 3u);
    EXPECT_EQ(rowText(viewer.frame(0), 1),
              "TOMEPEEK Screen: 1    Line: 20     "
              "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT ");
    EXPECT_EQ(rowText(viewer.frame(0), 2, 1, 11), "RECORD 0001");
    EXPECT_EQ(rowText(viewer.frame(0), 21, 1, 11), "RECORD 0020");
    EXPECT_EQ(rowText(viewer.frame(1), 2, 1, 11), "RECORD 0021");
    EXPECT_EQ(rowText(viewer.frame(1), 1, 17, 31), " 2    Line: 40 ");
    EXPECT_EQ(rowText(viewer.frame(2), 2, 1, 11), "RECORD 0001");
    EXPECT_EQ(rowText(viewer.frame(2), 1, 17, 31), " 1    Line: 20 ");
    const Screen& last = viewer.program.screen;
    EXPECT_EQ(rowText(last, 2, 1, 11), "RECORD 0001") << "the last page stays";
    EXPECT_EQ(last.cursorRow(), 24);
    EXPECT_EQ(last.cursorColumn(), 1);
    EXPECT_EQ(viewer.files.openHandles(), 0u);
    EXPECT_EQ(viewer.recordsRead().size(), 60u) << "one read per record, no read-ahead";
}

// Painted on a cleared screen, the status line fills row 1 alone and leaves
// the cursor at the start of row 2; the numbers go into their fields.
TEST(StatusLine, FillsRowOneAndTheNumbersTheirFields) {
    ViewerRun viewer({}, {}, {});
    drawStatusLine(viewer.program);
    const Screen& screen = viewer.program.screen;
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 1);
    viewer.program.screenNumber = 1;
    viewer.program.lineNumber = 23;
    showScreenNumber(viewer.program);
    showLineNumber(viewer.program);
    EXPECT_EQ(rowText(screen, 1),
              "TOMEPEEK Screen: 1    Line: 23     "
              "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT ");
    EXPECT_EQ(screen.cell(2, 1), (Cell{' ', 7}));
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Viewer, ColoursOfTheStatusLineAndRecords) {
    ViewerRun viewer(numberedRecords(5), {"help.hlp", "2"}, {ESC});
    viewer.run();
    const Screen& screen = viewer.frame(0);
    EXPECT_EQ(screen.cell(1, 1).attribute, 0x7F);  // 15 on 7
    EXPECT_EQ(screen.cell(1, 9).attribute, 0x7F);
    EXPECT_EQ(screen.cell(1, 10).attribute, 0x70);  // 0 on 7
    EXPECT_EQ(screen.cell(1, 80).attribute, 0x70);
    EXPECT_EQ(screen.cell(2, 1).attribute, 0x07);  // records 7 on 0
    EXPECT_EQ(screen.cell(4, 1).attribute, 0x07);  // untouched rows keep the clear
    EXPECT_EQ(screen.attribute(), 0x70);
}

struct EndCase {
    const char* name;
    int records;
    const char* pageLength;
    int pagesShown;
    const char* lastLineNumber;
};

class EndOfFile : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfFile, TheKeyAfterThePageThatMetTheEndLeaves) {
    const EndCase& c = GetParam();
    // More keys than needed: the run must end on its own.
    ViewerRun viewer(numberedRecords(c.records), {"help.hlp", c.pageLength},
                     std::vector<KeyText>(10, SPACE));
    EXPECT_EQ(viewer.run(), ExitStatus::normal);
    EXPECT_EQ(viewer.terminal.waits, c.pagesShown);
    const Screen& last = viewer.frame(static_cast<std::size_t>(c.pagesShown - 1));
    EXPECT_EQ(rowText(last, 1, 28, 31), c.lastLineNumber);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndOfFile,
                         ::testing::Values(EndCase{"PartialLastPage", 45, "20", 3, " 60 "},
                                           EndCase{"ExactPages", 40, "20", 3, " 60 "},
                                           EndCase{"EmptyFile", 0, "20", 1, " 20 "}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Viewer, RecordsPastTheEndShowAsZeroBytes) {
    ViewerRun viewer(numberedRecords(45), {"help.hlp", "20"}, {SPACE, SPACE, SPACE});
    viewer.run();
    const Screen& third = viewer.frame(2);
    EXPECT_EQ(rowText(third, 6, 1, 11), "RECORD 0045");
    EXPECT_EQ(third.cell(7, 1).glyph, 0);
    EXPECT_EQ(third.cell(21, 80).glyph, 0);
}

// What a key script shows: the page and line numbers and the first record
// of the page after the last key but Esc.
TEST(Viewer, KeysStepThePages) {
    const struct {
        const char* name;
        std::vector<KeyText> keys;
        std::size_t frame;
        const char* numbers;  // columns 17-31
        const char* firstRecord;
    } cases[] = {
        {"PgUp on the first page shows it again as page 1",
         {PG_UP, ESC},
         1,
         " 1    Line: 20 ",
         "RECORD 0001"},
        {"PgUp on page 3 shows page 2",
         {SPACE, SPACE, PG_UP, ESC},
         3,
         " 2    Line: 40 ",
         "RECORD 0021"},
        {"Ctrl-C is an ordinary key", {characterKey(3), ESC}, 1, " 2    Line: 40 ", "RECORD 0021"},
    };
    for (const auto& c : cases) {
        ViewerRun viewer(numberedRecords(100), {"help.hlp", "20"}, c.keys);
        EXPECT_EQ(viewer.run(), ExitStatus::normal) << c.name;
        ASSERT_EQ(viewer.terminal.frames.size(), c.frame + 1) << c.name;
        EXPECT_EQ(rowText(viewer.frame(c.frame), 1, 17, 31), c.numbers) << c.name;
        EXPECT_EQ(rowText(viewer.frame(c.frame), 2, 1, 11), c.firstRecord) << c.name;
    }
}

// Page lengths that are not whole or not positive: the records read, and the
// line number shown after the last key but Esc.
TEST(Viewer, PageLengthsSetTheRecordsRead) {
    const struct {
        const char* pageLength;
        std::vector<KeyText> keys;
        std::vector<long> reads;
        std::size_t frame;
        std::string_view lineNumber;  // from column 28
    } cases[] = {
        // After three pages of 3.25 PgUp takes lineNumber to 2.5; the next
        // page reads 3.5, 4.5 and 5.5, rounded half to even to 4, 4 and 6.
        {"3.25", {SPACE, SPACE, PG_UP, ESC}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 4, 6}, 3, " 5.5 "},
        {"2.5", {SPACE, SPACE, PG_UP, ESC}, {1, 2, 3, 4, 5, 6, 2, 3}, 3, " 3 "},
        // PgUp steps back two pages of -5: the line number goes up by 10.
        {"-5", {PG_UP, ESC}, {}, 1, " 10 "},
    };
    for (const auto& c : cases) {
        ViewerRun viewer(numberedRecords(100), {"help.hlp", c.pageLength}, c.keys);
        EXPECT_EQ(viewer.run(), ExitStatus::normal) << c.pageLength;
        EXPECT_EQ(viewer.recordsRead(), c.reads) << c.pageLength;
        const std::string shown = rowText(viewer.frame(c.frame), 1, 28, 40);
        EXPECT_EQ(shown.substr(0, std::string(c.lineNumber).size()), c.lineNumber) << c.pageLength;
    }
}

TEST(Viewer, PageLengthBelowOneReadsNothingAndOnlyEscLeaves) {
    ViewerRun viewer(numberedRecords(3), {"help.hlp", "0.5"},
                     {SPACE, SPACE, PG_UP, PG_UP, PG_UP, ESC});
    EXPECT_EQ(viewer.run(), ExitStatus::normal);
    EXPECT_TRUE(viewer.recordsRead().empty());
    EXPECT_EQ(rowText(viewer.frame(2), 1, 17, 19), " 3 ");
    EXPECT_EQ(rowText(viewer.frame(3), 1, 17, 19), " 2 ");
    EXPECT_EQ(rowText(viewer.frame(5), 1, 17, 19), " 1 ");
    EXPECT_EQ(rowText(viewer.frame(5), 1, 28, 30), " 0 ");
}

TEST(Viewer, LongPagesScrollTheStatusLineAwayAndNumbersLandOnRowOne) {
    ViewerRun viewer(numberedRecords(100), {"help.hlp", "30"}, {ESC});
    viewer.run();
    const Screen& screen = viewer.frame(0);
    // Rows 1-24 hold the last 24 records; the page number scrolled away with
    // the status line, the line number lands on row 1 over record text.
    EXPECT_EQ(rowText(screen, 1, 1, 27), "RECORD 0007" + std::string(16, ' '));
    EXPECT_EQ(rowText(screen, 24, 1, 11), "RECORD 0030");
    EXPECT_EQ(rowText(screen, 1, 28, 31), " 30 ");
    EXPECT_EQ(screen.cell(1, 27).attribute, 0x07);
    EXPECT_EQ(screen.cell(1, 28).attribute, 0x70);
}

TEST(Viewer, CountersStayExactPastTwoToTheTwentyFourth) {
    // A file of 2^24 + 3 records and a half, paged by 1 from record 2^24 - 1
    // on: the counters are set as after that many pages, since reading them
    // all would take minutes.
    constexpr long FIRST = 16'777'215;
    ViewerRun viewer({}, {"help.hlp", "1"},
                     {SPACE, SPACE, SPACE, SPACE, PG_UP, SPACE, SPACE, SPACE});
    viewer.files.addZeroFile("/help/help.hlp", (FIRST + 4) * 80 + 40);
    viewer.program.lineNumber = 16'777'214;
    viewer.program.screenNumber = 16'777'214;
    EXPECT_EQ(viewer.run(), ExitStatus::normal);
    // PgUp on the page of record 2^24 + 3 leads back to 2^24 + 2; the half
    // record 2^24 + 4 is the end.
    const std::vector<long> expected{FIRST,     FIRST + 1, FIRST + 2, FIRST + 3,
                                     FIRST + 4, FIRST + 3, FIRST + 4, FIRST + 5};
    EXPECT_EQ(viewer.recordsRead(), expected);
    EXPECT_EQ(viewer.program.lineNumber, FIRST + 5);
    EXPECT_EQ(viewer.program.screenNumber, FIRST + 5);
    // Shown in the single-precision form, as ever.
    EXPECT_EQ(rowText(viewer.frame(2), 1, 28, 41), " 1.677722E+07 ");
}

// The terminal is asked between records, so a signal is acted on in the
// middle of a page that would take seconds.
TEST(Viewer, AVeryLongPageActsOnASignalInItsMiddle) {
    ViewerRun ended(numberedRecords(5), {"help.hlp", "100000"}, {ESC});
    ended.terminal.interruptAfter = 1000;
    EXPECT_THROW(ended.run(), ScriptedTermination);
    EXPECT_LE(ended.program.lineNumber, 1001);

    // A resize: the screen as it stands is drawn, and the page goes on.
    ViewerRun resized(numberedRecords(5), {"help.hlp", "3000"}, {ESC});
    resized.terminal.interruptAfter = 1000;
    resized.terminal.interruptTerminates = false;
    EXPECT_EQ(resized.run(), ExitStatus::normal);
    ASSERT_EQ(resized.terminal.frames.size(), 2u);
    EXPECT_EQ(resized.program.lineNumber, 3000);
}

TEST(RunTimeReport, OverflowOnTheConsolePromptsBelowTheMessage) {
    ViewerRun viewer(numberedRecords(3), {"help.hlp", "1E39"}, {characterKey('x')});
    EXPECT_EQ(viewer.run(), ExitStatus::runTimeError);
    const Screen& screen = viewer.program.screen;
    EXPECT_EQ(rowText(screen, 1), std::string(80, ' '));
    const std::string message = rowText(screen, 2, 1, 45);
    EXPECT_EQ(message.substr(0, 36), "Overflow in module TOMEPEEK at addre");
    EXPECT_EQ(rowText(screen, 3), std::string(80, ' '));
    EXPECT_EQ(rowText(screen, 4, 1, 31), "Hit any key to return to system");
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(viewer.terminal.keysLeft(), 0u);
    EXPECT_EQ(viewer.terminal.discards, 1);
    ASSERT_EQ(viewer.terminal.pauses.size(), 1u);
    EXPECT_GE(viewer.terminal.pauses[0].count(), 200);
    EXPECT_TRUE(viewer.terminal.standardOutput.empty());
}

TEST(RunTimeReport, RedirectedOutputGetsTheLineAndNoPrompt) {
    ViewerRun viewer(numberedRecords(3), {"help.hlp", "1E39"}, {});
    viewer.terminal.outputIsConsole = false;
    EXPECT_EQ(viewer.run(), ExitStatus::runTimeError);
    const std::string& out = viewer.terminal.standardOutput;
    ASSERT_EQ(out.size(), 52u) << out;
    EXPECT_EQ(out.substr(0, 41), "\r\nOverflow in module TOMEPEEK at address ");
    EXPECT_EQ(out[45], ':');
    EXPECT_EQ(out.substr(50), "\r\n");
    for (std::size_t i : {41u, 42u, 43u, 44u, 46u, 47u, 48u, 49u}) {
        EXPECT_TRUE(std::isdigit(out[i]) || (out[i] >= 'A' && out[i] <= 'F')) << out;
    }
    EXPECT_TRUE(viewer.terminal.pauses.empty());
}

TEST(RunTimeReport, AFailedReadEndsTheRunAndClosesTheFile) {
    ViewerRun viewer(numberedRecords(100), {"help.hlp", "20"}, {SPACE});
    viewer.terminal.outputIsConsole = false;
    viewer.files.fail(FakeFileServices::Call::readAt, FileFailure::other).times(1);
    EXPECT_EQ(viewer.run(), ExitStatus::runTimeError);
    EXPECT_NE(viewer.terminal.standardOutput.find("Path/File access error in module TOMEPEEK"),
              std::string::npos);
    EXPECT_EQ(viewer.files.openHandles(), 0u);
}

TEST(RunTimeReport, TheSameFailureGivesTheSameAddress) {
    auto report = [] {
        ViewerRun viewer(numberedRecords(3), {"help.hlp", "1E39"}, {});
        viewer.terminal.outputIsConsole = false;
        viewer.run();
        return viewer.terminal.standardOutput;
    };
    EXPECT_EQ(report(), report());
}

}  // namespace
}  // namespace tomepeek
