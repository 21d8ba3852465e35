// SPDX-License-Identifier: MIT
#include "helpfile/help_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "console/program_end.h"
#include "console/run_time_error.h"
#include "support/fake_file_services.h"
#include "support/run_time_errors.h"

namespace tomepeek {
namespace {

using test_support::errorOf;
using test_support::FakeFileServices;
using Call = FakeFileServices::Call;
using enum AccessMode;

// Runs the opening, reading, creating and closing of help files against a fake file service that
// logs its calls and can be told to fail. The fixture holds one fake, one table of open files and
// one record buffer; tests that try many failures build a fresh fake and table per case. A test
// sets up entries and failures, runs an operation, then checks the raised error number, 0 standing
// for none, and the calls that reached the service. Reading and the end test need an earlier open,
// and the end state follows the latest read.
std::string bytes(std::size_t count, char first) {
    std::string text;
    // The letters repeat every 26 bytes and 80 leaves a remainder of 2, so record 2 of a text
    // starting with 'a' begins with 'c'. Reading the wrong record therefore shows up in the
    // comparison.
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>(first + static_cast<char>(i % 26));
    return text;
}

class HelpFileTest : public ::testing::Test {
  protected:
    // Relative names such as HELP.HLP are looked up in this directory.
    HelpFileTest() { fake.setCurrentDirectory("/work"); }

    // The default name is in upper case while most tests add help.hlp, so a plain open() also
    // depends on the search ignoring case.
    void open(const std::string& name = "HELP.HLP", std::int16_t number = 1) {
        openHelpFile(files, name, number, RECORD_LENGTH);
    }
    // The record number comes first here, whereas loadHelpRecord takes the file number first.
    void load(std::int32_t recordNumber, std::int16_t number = 1) {
        loadHelpRecord(files, number, recordNumber, record);
    }
    std::string loaded() const { return recordText(record); }
    bool atEnd() const { return helpFileAtEnd(files, 1); }

    FakeFileServices fake;
    // Built from fake, and members are initialised in the order of their declaration, so fake has
    // to stay above it.
    HelpFiles files{fake};
    HelpRecord record{};
};

// --- reading -----------------------------------------------------------

TEST_F(HelpFileTest, PartialLastRecordIsZeroFilledAndSetsTheEndUntilAWholeRead) {
    const std::string contents = bytes(100, 'a');
    fake.addFile("/work/help.hlp", contents);
    open();
    EXPECT_FALSE(atEnd());

    struct Step {
        std::int32_t record;
        std::string expected;
        bool atEnd;
    };
    // Of the 100 bytes, record 2 gets the last 20 and 60 zeros. Record 3 would start at byte 160,
    // past the end, and is all zeros without an error. Going back to record 1 reads a whole 80
    // bytes and clears the end state.
    const std::vector<Step> steps{
        {1, contents.substr(0, 80), false},
        {2, contents.substr(80) + std::string(60, '\0'), true},
        {3, std::string(80, '\0'), true},
        {1, contents.substr(0, 80), false},
    };
    for (const Step& step : steps) {
        const int readsBefore = fake.count(Call::readAt);
        // Filled with a byte that occurs in no expected record, so anything the load leaves
        // untouched is noticed.
        record.fill(0xEE);
        load(step.record);
        EXPECT_EQ(loaded(), step.expected) << "record " << step.record;
        EXPECT_EQ(atEnd(), step.atEnd) << "record " << step.record;
        ASSERT_EQ(fake.count(Call::readAt), readsBefore + 1) << "one read per record";
        // Record numbers start at 1, so record 3 is read from byte 160.
        EXPECT_EQ(fake.log().back().position, static_cast<std::uint64_t>(step.record - 1) * 80);
        EXPECT_EQ(fake.log().back().size, 80u);
    }
}

// The second read gets all its 80 bytes and says nothing about the end; the third gets none and
// sets it.
TEST_F(HelpFileTest, FileOfWholeRecordsEndsOnlyAfterReadingPastIt) {
    fake.addFile("/work/help.hlp", bytes(160, 'A'));
    open();
    load(2);
    EXPECT_FALSE(atEnd());
    load(3);
    EXPECT_TRUE(atEnd());
}

// The end state comes from the last read and not from the file's size, so even an empty file
// starts out as not at its end.
TEST_F(HelpFileTest, EmptyFileIsNotAtEndUntilTheFirstRead) {
    fake.addFile("/work/help.hlp");
    open();
    EXPECT_FALSE(atEnd());
    load(1);
    EXPECT_EQ(loaded(), std::string(80, '\0'));
    EXPECT_TRUE(atEnd());
}

TEST_F(HelpFileTest, RecordNumbersBelowOneFailBeforeTheFileIsLookedUp) {
    // File number 7 is not open. Getting the record number error and not the file number error
    // shows which check comes first.
    for (std::int32_t number : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(errorOf([&] { load(number, 7); }), error::BAD_RECORD_NUMBER) << number;
    }
    EXPECT_TRUE(fake.log().empty());
}

TEST_F(HelpFileTest, RecordPositionMustFitInThirtyTwoBits) {
    fake.addFile("/work/help.hlp", bytes(100, 'a'));
    open();
    // (53687092 - 1) * 80 = 4294967280 is the last record start below 2^32; the next would be
    // 4294967360. The position is far beyond the 100 bytes, so the read succeeds with no data and
    // sets the end state.
    load(53'687'092);
    EXPECT_EQ(fake.log().back().position, 4'294'967'280u);
    EXPECT_TRUE(atEnd());

    const int reads = fake.count(Call::readAt);
    for (std::int32_t number : {53'687'093, std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(errorOf([&] { load(number); }), error::BAD_RECORD_NUMBER) << number;
    }
    // The refused record numbers never reached the file service.
    EXPECT_EQ(fake.count(Call::readAt), reads);
}

TEST_F(HelpFileTest, ReadAndEndTestNeedAnOpenFileAndAFittingBuffer) {
    EXPECT_EQ(errorOf([&] { load(1); }), error::BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(errorOf([&] { atEnd(); }), error::BAD_FILE_NAME_OR_NUMBER);

    fake.addFile("/work/help.hlp", bytes(100, 'a'));
    open();
    // One byte more than the record length the file was opened with.
    std::array<std::uint8_t, 81> tooLong{};
    EXPECT_EQ(errorOf([&] { loadHelpRecord(files, 1, 1, tooLong); }), error::BAD_RECORD_LENGTH);

    const auto calls = fake.log().size();
    EXPECT_FALSE(atEnd());
    EXPECT_EQ(fake.log().size(), calls) << "the end test asks the system nothing";
}

TEST_F(HelpFileTest, FailedReadsRaiseTheirErrors) {
    const std::vector<std::pair<FileFailure, int>> cases{
        {FileFailure::sharingViolation, error::PERMISSION_DENIED},
        {FileFailure::accessRefused, error::PATH_FILE_ACCESS_ERROR},
        {FileFailure::other, error::PATH_FILE_ACCESS_ERROR},
        {FileFailure::driveNotReady, error::DISK_NOT_READY},
        {FileFailure::unknownMedium, error::DISK_MEDIA_ERROR},
        {FileFailure::writeProtected, error::PERMISSION_DENIED},
        {FileFailure::unknownUnit, error::DEVICE_UNAVAILABLE},
        {FileFailure::hardwareFailure, error::DEVICE_IO_ERROR},
    };
    fake.addFile("/work/help.hlp", bytes(100, 'a'));
    open();
    for (const auto& [failure, expected] : cases) {
        // Limited to one call so that this load uses the failure up and the next case meets its
        // own. The file stays open through all the cases.
        fake.fail(Call::readAt, failure).times(1);
        EXPECT_EQ(errorOf([&] { load(1); }), expected) << static_cast<int>(failure);
    }
}

TEST(RecordText, KeepsAllEightyBytes) {
    HelpRecord record{};
    record.fill(' ');
    record[0] = 'X';
    // Two zero bytes at the end would be lost if the record were converted as a C string; the text
    // must still have 80 characters.
    record[78] = 0;
    record[79] = 0;
    const std::string text = recordText(record);
    ASSERT_EQ(text.size(), 80u);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), record.begin()));
}

// --- opening -----------------------------------------------------------

TEST_F(HelpFileTest, BadNamesNumbersAndDevicesFailBeforeTheSystemIsAsked) {
    struct Case {
        std::string name;
        std::int16_t number;
        int recordLength;
        int expected;
    };
    // Rows with two faults fix the order of the checks. A*.HLP with number 0 reports the bad name,
    // X:HELP.HLP with number 0 the unavailable drive, but KYBD: with number 0 the bad number. A
    // device name is thus refused after its file number has been checked, a drive before.
    std::vector<Case> cases{
        {"", 1, 80, error::BAD_FILE_NAME_OR_NUMBER},
        {"KYBD:", 1, 80, error::DEVICE_UNAVAILABLE},
        {"lpt3:ANYTHING", 1, 80, error::DEVICE_UNAVAILABLE},
        {"Pipe:", 1, 80, error::DEVICE_UNAVAILABLE},
        {"KYBD:", 0, 80, error::BAD_FILE_NAME_OR_NUMBER},
        {"KYBD:", 1, 0, error::ILLEGAL_FUNCTION_CALL},
        {"A*.HLP", 0, 80, error::BAD_FILE_NAME},
        {"A?.HLP", 1, 80, error::BAD_FILE_NAME},
        {"A\x1f.HLP", 1, 80, error::BAD_FILE_NAME},
        {"AB:C", 1, 80, error::BAD_FILE_NAME},
        {"1:HELP", 1, 80, error::BAD_FILE_NAME},
        {"X:*.HLP", 1, 80, error::BAD_FILE_NAME},
        {"X:HELP.HLP", 0, 80, error::DEVICE_UNAVAILABLE},
        {"c:\\HELP.HLP", 1, 80, error::DEVICE_UNAVAILABLE},
        {"HELP.HLP", 0, 80, error::BAD_FILE_NAME_OR_NUMBER},
        {"HELP.HLP", 256, 80, error::BAD_FILE_NAME_OR_NUMBER},
        {"HELP.HLP", -1, 80, error::BAD_FILE_NAME_OR_NUMBER},
        {"HELP.HLP", 1, 0, error::ILLEGAL_FUNCTION_CALL},
        {"HELP.HLP", 1, -80, error::ILLEGAL_FUNCTION_CALL},
    };
    // Each character is placed third in the name, where even the colon cannot be read as part of a
    // one-letter drive.
    for (char refused : std::string_view("\"+,:;<=>[]|")) {
        cases.push_back({std::string("AB") + refused + "C", 1, 80, error::BAD_FILE_NAME});
    }
    // The file exists, so the HELP.HLP rows fail because of their number or record length and not
    // because nothing is found.
    fake.addFile("/work/help.hlp");
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { openHelpFile(files, c.name, c.number, c.recordLength); }),
                  c.expected)
            << '"' << c.name << "\" " << c.number << ' ' << c.recordLength;
    }
    EXPECT_EQ(fake.count(Call::open) + fake.count(Call::create), 0);
    EXPECT_TRUE(files.openFiles.empty());
}

TEST_F(HelpFileTest, FileNumbersAreHandedOutAndHeldOnce) {
    EXPECT_EQ(freeFileNumber(files), 1);
    fake.addFile("/work/help.hlp");
    open("HELP.HLP", 1);
    open("HELP.HLP", 3);
    // With 1 and 3 in use the lowest free number is handed out. The same file may be open under
    // two numbers; it is the number that cannot be taken twice.
    EXPECT_EQ(freeFileNumber(files), 2);
    EXPECT_EQ(errorOf([&] { open("HELP.HLP", 3); }), error::FILE_ALREADY_OPEN);
    closeAllFiles(files);
    EXPECT_EQ(freeFileNumber(files), 1);
}

TEST_F(HelpFileTest, FailedOpensRaiseTheirErrors) {
    struct Case {
        FileFailure failure;
        int expected;
        std::vector<AccessMode> modesTried;
    };
    // A refused access or a sharing violation leads on to the next mode, in the order read-write,
    // write-only, read-only. The other failures listed end the open at the first attempt.
    const std::vector<Case> cases{
        {FileFailure::pathNotFound, error::PATH_NOT_FOUND, {readWrite}},
        {FileFailure::accessRefused,
         error::PATH_FILE_ACCESS_ERROR,
         {readWrite, writeOnly, readOnly}},
        {FileFailure::sharingViolation, error::PERMISSION_DENIED, {readWrite, writeOnly, readOnly}},
        {FileFailure::noDirectoryEntry, error::PATH_FILE_ACCESS_ERROR, {readWrite}},
        {FileFailure::other, error::PATH_FILE_ACCESS_ERROR, {readWrite}},
        {FileFailure::driveNotReady, error::DISK_NOT_READY, {readWrite}},
        {FileFailure::unknownMedium, error::DISK_MEDIA_ERROR, {readWrite}},
        {FileFailure::writeProtected, error::PERMISSION_DENIED, {readWrite}},
        {FileFailure::unknownUnit, error::DEVICE_UNAVAILABLE, {readWrite}},
        {FileFailure::hardwareFailure, error::DEVICE_IO_ERROR, {readWrite}},
    };
    for (const Case& c : cases) {
        FakeFileServices services;
        services.addFile("/help.hlp");
        // Bound to no mode and no count, so each retry meets the same failure.
        services.fail(Call::open, c.failure);
        HelpFiles table(services);
        EXPECT_EQ(errorOf([&] { openHelpFile(table, "\\HELP.HLP", 1, 80); }), c.expected)
            << static_cast<int>(c.failure);
        EXPECT_EQ(services.openModes(), c.modesTried) << static_cast<int>(c.failure);
        // The file is there, so a failed open must not turn into a creation.
        EXPECT_EQ(services.count(Call::create), 0);
        EXPECT_TRUE(table.openFiles.empty());
    }
}

TEST_F(HelpFileTest, ReadOnlyFileOpensAfterTheRefusedWritingModes) {
    fake.addFile("/work/help.hlp", bytes(80, 'a'));
    fake.fail(Call::open, FileFailure::accessRefused).inMode(readWrite);
    fake.fail(Call::open, FileFailure::accessRefused).inMode(writeOnly);
    open();
    // Read-only is tried last, after write-only, and a file opened that way reads normally.
    EXPECT_EQ(fake.openModes(), (std::vector{readWrite, writeOnly, readOnly}));
    load(1);
    EXPECT_EQ(loaded(), bytes(80, 'a'));
    EXPECT_FALSE(atEnd());
}

TEST_F(HelpFileTest, EachRetryActsOnItsOwnReason) {
    struct Case {
        std::optional<FileFailure> readWrite, writeOnly, readOnly;
        int expected;
    };
    const auto refused = FileFailure::accessRefused;
    const auto sharing = FileFailure::sharingViolation;
    // The error comes from the last attempt made: sharing, sharing, refused gives the error for
    // refused. A failure that allows no retry, such as pathNotFound in write-only mode, stops the
    // sequence there.
    const std::vector<Case> cases{
        {sharing, sharing, refused, error::PATH_FILE_ACCESS_ERROR},
        {refused, refused, sharing, error::PERMISSION_DENIED},
        {sharing, std::nullopt, std::nullopt, 0},  // opened write-only
        {refused, FileFailure::pathNotFound, std::nullopt, error::PATH_NOT_FOUND},
        {refused, FileFailure::other, std::nullopt, error::PATH_FILE_ACCESS_ERROR},
        {refused, refused, FileFailure::hardwareFailure, error::DEVICE_IO_ERROR},
    };
    for (const Case& c : cases) {
        FakeFileServices services;
        services.addFile("/help.hlp");
        // An empty optional scripts no failure, so an open in that mode succeeds if it is reached.
        if (c.readWrite) services.fail(Call::open, *c.readWrite).inMode(readWrite);
        if (c.writeOnly) services.fail(Call::open, *c.writeOnly).inMode(writeOnly);
        if (c.readOnly) services.fail(Call::open, *c.readOnly).inMode(readOnly);
        HelpFiles table(services);
        EXPECT_EQ(errorOf([&] { openHelpFile(table, "/HELP.HLP", 1, 80); }), c.expected)
            << "case " << (&c - cases.data());
        EXPECT_EQ(services.count(Call::create), 0);
    }
}

// The search for the directory settles the error, so no open is attempted.
TEST_F(HelpFileTest, MissingDirectoryIsPathNotFoundWithoutAnOpen) {
    EXPECT_EQ(errorOf([&] { open("NODIR\\HELP.HLP"); }), error::PATH_NOT_FOUND);
    EXPECT_EQ(fake.count(Call::open) + fake.count(Call::create), 0);
}

TEST_F(HelpFileTest, AFailedSearchOpensAndCreatesNothing) {
    fake.addFile("/work/help.hlp", bytes(80, 'q'));
    // A name without a directory is searched for in ".". The file does exist, and a failed listing
    // must not be taken for a missing file, or a new one would be created.
    fake.fail(Call::listDirectory, FileFailure::outOfHandles).onPath(".");
    EXPECT_EQ(errorOf([&] { open(); }), error::TOO_MANY_FILES);
    EXPECT_EQ(fake.count(Call::open) + fake.count(Call::create), 0);
}

// Neither a lesser mode nor a creation can make it another file.
TEST_F(HelpFileTest, AFileThatIsStandardOutputGoesNoFurther) {
    fake.addFile("/work/help.hlp", bytes(80, 'q'));
    fake.fail(Call::open, FileFailure::isOutput);
    EXPECT_THROW(open(), OutputIsHelpFile);
    // A single attempt: this failure starts no retry in another mode.
    EXPECT_EQ(fake.openModes(), std::vector<AccessMode>{readWrite});
    EXPECT_EQ(fake.count(Call::create), 0);
    // The file number was not used up by the failed open.
    EXPECT_EQ(freeFileNumber(files), 1);
}

TEST_F(HelpFileTest, OrdinaryFileIsPreferredAmongMatchingEntries) {
    fake.addDirectory("/work/help.HLP");  // sorts before help.hlp
    fake.addFile("/work/help.hlp", bytes(80, 'q'));
    open();
    ASSERT_EQ(fake.log().back().call, Call::open);
    // The open uses the spelling found in the directory, not the upper-case name that was asked
    // for.
    EXPECT_EQ(fake.log().back().path, "help.hlp");
}

// With no ordinary file of that name, a matching directory or other entry is an access error. It
// does not count as a missing file, which would lead to a creation.
TEST_F(HelpFileTest, EntriesThatAreNoFilesAreNotOpenedOrReplaced) {
    fake.addDirectory("/work/HELP.HLP");
    fake.addOther("/work/PIPE.HLP");
    EXPECT_EQ(errorOf([&] { open("HELP.HLP"); }), error::PATH_FILE_ACCESS_ERROR);
    EXPECT_EQ(errorOf([&] { open("PIPE.HLP"); }), error::PATH_FILE_ACCESS_ERROR);
    EXPECT_EQ(fake.count(Call::create), 0);
}

// --- creating a missing file -------------------------------------------

TEST_F(HelpFileTest, MissingFileIsCreatedEmptyUnderTheNameGiven) {
    fake.addDirectory("/work");
    open("NEW.HLP");
    EXPECT_TRUE(fake.exists("/work/NEW.HLP"));
    EXPECT_EQ(fake.contents("/work/NEW.HLP"), "");
    // The first open finds no file, the file is then created, and the second open gets the handle
    // that is used.
    EXPECT_EQ(fake.openModes(), (std::vector{readWrite, readWrite}));
    EXPECT_FALSE(atEnd());
    load(1);
    EXPECT_TRUE(atEnd());
}

TEST_F(HelpFileTest, FailedCreationRaisesItsError) {
    // Some failures map differently here than on opening. noDirectoryEntry becomes too many files,
    // while sharingViolation and pathNotFound become the path/file access error; on opening they
    // raise access error, permission denied and path not found in turn.
    const std::vector<std::pair<FileFailure, int>> cases{
        {FileFailure::noDirectoryEntry, error::TOO_MANY_FILES},
        {FileFailure::accessRefused, error::PATH_FILE_ACCESS_ERROR},
        {FileFailure::sharingViolation, error::PATH_FILE_ACCESS_ERROR},
        {FileFailure::fileNotFound, error::FILE_NOT_FOUND},
        {FileFailure::pathNotFound, error::PATH_FILE_ACCESS_ERROR},
        {FileFailure::other, error::PATH_FILE_ACCESS_ERROR},
        {FileFailure::driveNotReady, error::DISK_NOT_READY},
        {FileFailure::writeProtected, error::PERMISSION_DENIED},
        {FileFailure::hardwareFailure, error::DEVICE_IO_ERROR},
    };
    for (const auto& [failure, expected] : cases) {
        FakeFileServices services;
        services.addDirectory("/work");
        services.setCurrentDirectory("/work");
        services.fail(Call::create, failure);
        HelpFiles table(services);
        EXPECT_EQ(errorOf([&] { openHelpFile(table, "NEW.HLP", 1, 80); }), expected)
            << static_cast<int>(failure);
        // The one open is the attempt that found the file missing; after a failed creation there
        // is nothing to reopen.
        EXPECT_EQ(services.openModes(), std::vector{readWrite}) << "no second open";
    }
}

TEST_F(HelpFileTest, ReopeningACreatedFileActsOnItsOwnReasons) {
    struct Case {
        std::vector<std::pair<AccessMode, FileFailure>> reopenFailures;
        int expected;
        std::vector<AccessMode> modesTried;
    };
    // The reopen has its own mapping: pathNotFound gives the access error here, but path not found
    // on a first open. The retries through the lesser modes still apply, and in the fourth case
    // read-only succeeds. A file missing at this point is an error and is not created again.
    const std::vector<Case> cases{
        {{{readWrite, FileFailure::fileNotFound}}, error::FILE_NOT_FOUND, {readWrite, readWrite}},
        {{{readWrite, FileFailure::pathNotFound}},
         error::PATH_FILE_ACCESS_ERROR,
         {readWrite, readWrite}},
        {{{readWrite, FileFailure::other}}, error::PATH_FILE_ACCESS_ERROR, {readWrite, readWrite}},
        {{{readWrite, FileFailure::accessRefused}, {writeOnly, FileFailure::accessRefused}},
         0,
         {readWrite, readWrite, writeOnly, readOnly}},
        {{{readWrite, FileFailure::accessRefused}, {writeOnly, FileFailure::fileNotFound}},
         error::FILE_NOT_FOUND,
         {readWrite, readWrite, writeOnly}},
    };
    for (const Case& c : cases) {
        FakeFileServices services;
        services.addDirectory("/work");
        services.setCurrentDirectory("/work");
        // Spent on the first open, which leads to the creation. The failures added below are then
        // met by the reopen.
        services.fail(Call::open, FileFailure::fileNotFound).times(1);
        for (const auto& [mode, failure] : c.reopenFailures) {
            services.fail(Call::open, failure).inMode(mode);
        }
        HelpFiles table(services);
        const auto label = "case " + std::to_string(&c - cases.data());
        EXPECT_EQ(errorOf([&] { openHelpFile(table, "NEW.HLP", 1, 80); }), c.expected) << label;
        EXPECT_EQ(services.openModes(), c.modesTried) << label;
        // Holds for the fileNotFound cases too, so the reopen cannot start a second round of
        // creating.
        EXPECT_EQ(services.count(Call::create), 1) << label;
    }
}

// --- closing -----------------------------------------------------------

TEST_F(HelpFileTest, ClosingReleasesEveryHandle) {
    fake.addFile("/work/help.hlp");
    open("HELP.HLP", 1);
    open("HELP.HLP", 2);
    closeAllFiles(files);
    EXPECT_EQ(fake.openHandles(), 0u);
    EXPECT_TRUE(files.openFiles.empty());
    // File number 1 is unknown again, just as if it had never been opened.
    EXPECT_EQ(errorOf([&] { atEnd(); }), error::BAD_FILE_NAME_OR_NUMBER);
}

TEST_F(HelpFileTest, FailedCloseRaisesAfterEmptyingTheTable) {
    const std::vector<std::pair<FileFailure, int>> cases{
        {FileFailure::sharingViolation, error::PERMISSION_DENIED},
        {FileFailure::other, error::PATH_FILE_ACCESS_ERROR},
        {FileFailure::hardwareFailure, error::DEVICE_IO_ERROR},
        {FileFailure::driveNotReady, error::DISK_NOT_READY},
    };
    for (const auto& [failure, expected] : cases) {
        FakeFileServices services;
        services.addFile("/help.hlp");
        HelpFiles table(services);
        openHelpFile(table, "/HELP.HLP", 1, 80);
        openHelpFile(table, "/HELP.HLP", 2, 80);
        // One close of the two fails and the other succeeds, so the test can see whether the loop
        // carries on after a failure.
        services.fail(Call::close, failure).times(1);
        EXPECT_EQ(errorOf([&] { closeAllFiles(table); }), expected) << static_cast<int>(failure);
        // The table is emptied although an error is raised, so a caller that closes again after
        // the error does not meet the same handles.
        EXPECT_TRUE(table.openFiles.empty());
        EXPECT_EQ(services.openHandles(), 0u) << "the other file is closed as well";
        EXPECT_EQ(errorOf([&] { closeAllFiles(table); }), 0) << "nothing is left to fail";
    }
}

}  // namespace
}  // namespace tomepeek
