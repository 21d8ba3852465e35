// SPDX-License-Identifier: MIT
#include "cmdline/file_presence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_time_error.h"
#include "helpfile/help_file.h"
#include "support/fake_file_services.h"

namespace tomepeek {
namespace {

using test_support::FakeFileServices;
using Call = FakeFileServices::Call;

class FileExists : public ::testing::Test {
  protected:
    FileExists() {
        services.addFile("/help/Topics.Scr", "x");
        services.addFile("/help/empty.scr");
        services.addDirectory("/help/OLD.SCR");
        services.addOther("/help/PIPE.SCR");
        services.setCurrentDirectory("/help");
    }

    Real presenceOf(const std::string& name) {
        Real present = 0.5f;
        fileExists(services, name, present);
        return present;
    }

    FakeFileServices services;
};

TEST_F(FileExists, FindsOrdinaryFilesWhateverTheirCase) {
    EXPECT_EQ(presenceOf("TOPICS.SCR"), 1);
    EXPECT_EQ(presenceOf("EMPTY.SCR"), 1);
    EXPECT_EQ(presenceOf("/HELP/TOPICS.SCR"), 1);
    EXPECT_EQ(presenceOf("\\HELP\\TOPICS.SCR"), 1);
    EXPECT_EQ(presenceOf("..\\HELP\\TOPICS.SCR"), 1);
}

TEST_F(FileExists, CountsNothingButOrdinaryFiles) {
    EXPECT_EQ(presenceOf("OLD.SCR"), 0);   // a directory
    EXPECT_EQ(presenceOf("PIPE.SCR"), 0);  // neither file nor directory
    EXPECT_EQ(presenceOf("MISSING.SCR"), 0);
    EXPECT_EQ(presenceOf("NODIR\\TOPICS.SCR"), 0);
    EXPECT_EQ(presenceOf("C:\\HELP\\TOPICS.SCR"), 0);  // the host has no drives
    EXPECT_EQ(presenceOf("TOPICS.SCR\\"), 0);
}

TEST_F(FileExists, AWildcardNeedsOneOrdinaryFileAmongItsMatches) {
    EXPECT_EQ(presenceOf("*.SCR"), 1);
    EXPECT_EQ(presenceOf("T?PICS.*"), 1);
    EXPECT_EQ(presenceOf("O*"), 0);  // only the directory
    EXPECT_EQ(presenceOf("P*"), 0);
    EXPECT_EQ(presenceOf("*.TXT"), 0);
}

TEST_F(FileExists, InACurrentDirectoryThatIsGoneARelativeNameIsMissing) {
    services.setCurrentDirectory("/gone");
    EXPECT_EQ(presenceOf("TOPICS.SCR"), 0);
    EXPECT_EQ(presenceOf("/HELP/TOPICS.SCR"), 1);
}

// A search that fails says nothing about the name: it ends in a run-time
// error, never in "not there".
TEST_F(FileExists, AFailedSearchIsAnErrorNotAMissingFile) {
    struct Case {
        Call call;
        std::string path;
        FileFailure failure;
        int error;
    };
    const std::vector<Case> cases{
        {Call::listDirectory, "/help", FileFailure::outOfHandles, error::TOO_MANY_FILES},
        {Call::listDirectory, "/", FileFailure::outOfMemory, error::OUT_OF_STRING_SPACE},
        {Call::listDirectory, "/help", FileFailure::hardwareFailure, error::DEVICE_IO_ERROR},
        {Call::listDirectory, "/", FileFailure::driveNotReady, error::DISK_NOT_READY},
        {Call::listDirectory, "/help", FileFailure::other, error::PATH_FILE_ACCESS_ERROR},
        {Call::kindOf, "/help/Topics.Scr", FileFailure::hardwareFailure, error::DEVICE_IO_ERROR},
        {Call::kindOf, "/help", FileFailure::outOfMemory, error::OUT_OF_STRING_SPACE},
        {Call::kindOf, "/help", FileFailure::other, error::PATH_FILE_ACCESS_ERROR},
    };
    for (const Case& c : cases) {
        FakeFileServices failing;
        failing.addFile("/help/Topics.Scr", "x");
        failing.fail(c.call, c.failure).onPath(c.path);
        Real present = 0;
        int raised = 0;
        try {
            fileExists(failing, "/HELP/TOPICS.SCR", present);
        } catch (const RunTimeError& failure) {
            raised = failure.number();
        }
        EXPECT_EQ(raised, c.error) << c.path << " " << static_cast<int>(c.failure);
    }
}

// A folder that may not be listed is searched for the name as typed; an
// entry that may not be looked at leaves the answer open, which is an error
// unless another way ends in a file.
TEST(FileExistsRefused, OnlyAnEntryThatCannotBeLookedAtLeavesTheAnswerOpen) {
    struct Case {
        Call call;
        std::string path;
        std::string name;
        Real present;
        int error;
    };
    const std::vector<Case> cases{
        {Call::listDirectory, "/locked", "/LOCKED/INNER.HLP", 1, 0},
        {Call::listDirectory, "/locked", "/LOCKED/OTHER.HLP", 0, 0},
        {Call::kindOf, "/locked/INNER.HLP", "/LOCKED/INNER.HLP", 0, error::PATH_FILE_ACCESS_ERROR},
        {Call::kindOf, "/locked", "/LOCKED/INNER.HLP", 0, error::PATH_FILE_ACCESS_ERROR},
        {Call::kindOf, "/LOCKED", "/LOCKED/INNER.HLP", 1, 0},  // the other spelling has it
    };
    for (const Case& c : cases) {
        FakeFileServices services;
        services.addFile("/locked/INNER.HLP", "x");
        services.addDirectory("/LOCKED");
        services.fail(c.call, FileFailure::accessRefused).onPath(c.path);
        Real present = 0.5f;
        int raised = 0;
        try {
            fileExists(services, c.name, present);
        } catch (const RunTimeError& failure) {
            raised = failure.number();
        }
        EXPECT_EQ(raised, c.error) << c.path << " " << c.name;
        if (c.error == 0) {
            EXPECT_EQ(present, c.present) << c.path << " " << c.name;
        }
    }
}

// Entries ending in "/" are directories. The presence test and the open go
// past a folder whose spelling is preferred but that leads nowhere, and they
// settle on the same file.
TEST(FileExistsAndOpen, BacktrackToTheFirstWayThatEndsInAFile) {
    struct Case {
        std::vector<std::string> tree;
        std::string name;
        std::string chosen;
    };
    const std::vector<Case> cases{
        {{"/SUB/", "/sub/inner.hlp"}, "SUB\\INNER.HLP", "sub/inner.hlp"},
        {{"/SUB/INNER.HLP/", "/sub/inner.hlp"}, "SUB\\INNER.HLP", "sub/inner.hlp"},
        {{"/A/B/", "/A/b/", "/a/B/x.hlp"}, "A/B/X.HLP", "a/B/x.hlp"},
        {{"/A/", "/a/", "/B/", "/b/x.hlp"}, "A\\..\\B\\X.HLP", "A/../b/x.hlp"},
        // Where several ways end in a file: capitals as typed first, then byte order.
        {{"/SUB/INNER.HLP", "/sub/inner.hlp"}, "SUB\\INNER.HLP", "SUB/INNER.HLP"},
        {{"/sub/inner.hlp", "/Sub/inner.hlp", "/sUB/x"}, "SUB\\INNER.HLP", "Sub/inner.hlp"},
        {{"/SUB/", "/sub/a.hlp", "/sub/b.hlp"}, "SUB\\*.HLP", "sub/a.hlp"},
    };
    for (const Case& c : cases) {
        FakeFileServices services;
        for (const std::string& entry : c.tree) {
            if (entry.ends_with('/')) {
                services.addDirectory(entry);
            } else {
                services.addFile(entry, "x");
            }
        }
        Real present = 0;
        fileExists(services, c.name, present);
        EXPECT_EQ(present, 1) << c.name;
        if (c.name.find('*') != std::string::npos) continue;  // the open refuses a pattern
        HelpFiles files(services);
        openHelpFile(files, c.name, 1, RECORD_LENGTH);
        ASSERT_EQ(services.log().back().call, Call::open);
        EXPECT_EQ(services.log().back().path, c.chosen) << c.name;
        closeAllFiles(files);
    }
}

}  // namespace
}  // namespace tomepeek
