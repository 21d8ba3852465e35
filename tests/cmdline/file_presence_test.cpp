#include "cmdline/file_presence.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_file_services.h"

namespace tomepeek {
namespace {

using test_support::FakeFileServices;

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

TEST_F(FileExists, AnUnreadableDirectoryOrEntryCountsAsMissing) {
    services.fail(FakeFileServices::Call::kindOf, FileFailure::accessRefused);
    EXPECT_EQ(presenceOf("TOPICS.SCR"), 0);

    FakeFileServices noCurrent;
    noCurrent.addFile("/A.SCR");
    noCurrent.setCurrentDirectory(std::nullopt);
    Real present = 1;
    fileExists(noCurrent, "A.SCR", present);
    EXPECT_EQ(present, 0);
}

}  // namespace
}  // namespace tomepeek
