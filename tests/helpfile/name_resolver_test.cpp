// SPDX-License-Identifier: MIT
#include "helpfile/name_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "console/run_time_error.h"
#include "helpfile/posix_file_services.h"
#include "support/fake_file_services.h"
#include "support/temporary_directory.h"

namespace tomepeek {
namespace {

using test_support::CurrentDirectory;
using test_support::FakeFileServices;
using test_support::TemporaryDirectory;

// Checks how DOS-style names, with either slash and in whatever case, turn into paths on the host.
// Tests on the fixture run against real files in a temporary folder that is the current directory,
// and most of them go through matches(), which makes results comparable as paths relative to that
// folder. The later tests use an in-memory file system instead, because they need refused
// listings, a log of the paths asked for, or a count of directory reads. The fixture's names
// differ in case alone, so the folder must lie on a case-sensitive file system.
class NameResolverTest : public ::testing::Test {
  protected:
    NameResolverTest() {
        for (const char* name :
             {"HELP.HLP", "Help.Hlp", "help.hlp", "h1.txt", "hh.txt", "DOCS", "Docs/Page.hlp"}) {
            folder.write(name, "x");
        }
    }

    // Fails the test if a drive or directory is reported missing, so a case that expects an empty
    // list means that the directory was found and nothing in it matched.
    std::vector<std::string> matches(const std::string& name, bool wildcards) {
        const ResolvedName resolved = resolveName(services, name, wildcards);
        EXPECT_FALSE(resolved.driveMissing) << name;
        EXPECT_FALSE(resolved.directoryMissing) << name;
        std::vector<std::string> relative;
        relative.reserve(resolved.matches.size());
        for (const std::string& match : resolved.matches) {
            // Resolves links and dots against the current directory before the folder is taken
            // off, so "DOCS\\.." compares as "." however the resolver spelled it.
            relative.push_back(
                std::filesystem::weakly_canonical(match).lexically_relative(folder.path()));
        }
        return relative;
    }

    TemporaryDirectory folder;
    // Declared after folder because it is initialised from folder.path(); members are destroyed in
    // reverse, so it also goes before the folder does.
    CurrentDirectory inFolder{folder.path()};
    PosixFileServices services;
};

using Names = std::vector<std::string>;

TEST_F(NameResolverTest, NamesMatchCaseBlindExactSpellingFirstThenByteOrder) {
    // With "help.hlp" the exact spelling moves to the front and the other two follow in byte
    // order, where capitals come before small letters. "HeLp.HlP" has no exact match, so byte
    // order alone decides. "*.HLP" finds nothing because the star is an ordinary character while
    // wildcards are off.
    const std::vector<std::pair<std::string, Names>> cases{
        {"HELP.HLP", {"HELP.HLP", "Help.Hlp", "help.hlp"}},
        {"help.hlp", {"help.hlp", "HELP.HLP", "Help.Hlp"}},
        {"HeLp.HlP", {"HELP.HLP", "Help.Hlp", "help.hlp"}},
        {"DOCS\\PAGE.HLP", {"Docs/Page.hlp"}},  // the file DOCS is passed over
        {"docs/page.hlp", {"Docs/Page.hlp"}},
        {".\\DOCS\\..\\DOCS/.\\PAGE.HLP", {"Docs/Page.hlp"}},
        {"DOCS\\", {"Docs"}},
        {"DOCS\\..", {"."}},
        {"NOPE.HLP", {}},
        {"*.HLP", {}},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(matches(name, false), expected) << name;
    }
}

TEST_F(NameResolverTest, WildcardsAreGlobsOfTheLastComponent) {
    // "?" stands for exactly one character, so "?.TXT" misses h1.txt, and the dot is not special
    // to "*", so "H*" takes in whole names with their extensions. "*" returns the file DOCS as
    // well as the folder Docs.
    const std::vector<std::pair<std::string, Names>> cases{
        {"*.HLP", {"HELP.HLP", "Help.Hlp", "help.hlp"}},
        {"H?.TXT", {"h1.txt", "hh.txt"}},
        {"?.TXT", {}},
        {"H*", {"HELP.HLP", "Help.Hlp", "h1.txt", "help.hlp", "hh.txt"}},
        {"*E*P.*", {"HELP.HLP", "Help.Hlp", "help.hlp"}},
        {"DOCS\\*", {"Docs/Page.hlp"}},
        {"*", {"DOCS", "Docs", "HELP.HLP", "Help.Hlp", "h1.txt", "help.hlp", "hh.txt"}},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(matches(name, true), expected) << name;
    }
    // A "?" in a directory component is taken literally even with wildcards on, so Docs is not
    // found.
    EXPECT_TRUE(resolveName(services, "DOC?\\PAGE.HLP", true).directoryMissing);
}

TEST_F(NameResolverTest, MissingPiecesAreReported) {
    EXPECT_TRUE(resolveName(services, "NODIR\\HELP.HLP", false).directoryMissing);
    // HELP.HLP exists but is a file, so it cannot serve as a directory on the way to X.
    EXPECT_TRUE(resolveName(services, "HELP.HLP\\X", false).directoryMissing);
    EXPECT_TRUE(resolveName(services, "C:\\HELP.HLP", false).driveMissing);
    EXPECT_TRUE(resolveName(services, "a:HELP.HLP", false).driveMissing);
}

TEST_F(NameResolverTest, FallbackIsTheResolvedDirectoryAndTheNameAsGiven) {
    // The directory part takes its spelling from the disk (DOCS becomes Docs), while the last
    // component keeps the case it was typed in.
    EXPECT_EQ(resolveName(services, "NEW.HLP", false).fallbackPath, "NEW.HLP");
    EXPECT_EQ(resolveName(services, "DOCS\\NEW.HLP", false).fallbackPath, "Docs/NEW.HLP");
}

TEST_F(NameResolverTest, AbsoluteNamesIgnoreTheCurrentDirectory) {
    std::string name = folder / "DOCS/PAGE.HLP";
    // The folder's own path is converted too, so the whole absolute name is typed with
    // backslashes.
    std::ranges::replace(name, '/', '\\');
    // Must be a named object: a temporary would be gone before resolveName runs.
    const CurrentDirectory elsewhere("/");
    EXPECT_EQ(resolveName(services, name, false).matches, Names{folder / "Docs/Page.hlp"});
}

// As the kernel has it: ".." leaves the directory a link leads to, not the
// one the link stands in.
TEST_F(NameResolverTest, DotDotIsTheParentOfWhereALinkLeads) {
    // Two files called other.hlp tell the readings apart: from link, which leads to far/deep, ".."
    // must reach the one in far and not the one beside the link.
    folder.write("far/deep/x", "");
    folder.write("far/other.hlp", "far");
    folder.write("other.hlp", "beside the link");
    std::filesystem::create_directory_symlink(folder / "far/deep", folder / "link");
    const std::vector<std::pair<std::string, Names>> cases{
        {"LINK\\..\\OTHER.HLP", {"far/other.hlp"}},
        {"LINK/../../OTHER.HLP", {"other.hlp"}},
        {"LINK\\..", {"far"}},
        {"LINK\\..\\DEEP\\..\\OTHER.HLP", {"far/other.hlp"}},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(matches(name, false), expected) << name;
        // Repeated with wildcards on, since dots and links must be followed in the same way there.
        EXPECT_EQ(matches(name, true), expected) << name;
    }
    const std::filesystem::path fallback =
        resolveName(services, "LINK\\..\\NEW.HLP", false).fallbackPath;
    EXPECT_EQ(fallback.filename(), "NEW.HLP");
    // Asks the file system whether both are the same directory, so the fallback may spell its way
    // through the link as it likes.
    EXPECT_TRUE(std::filesystem::equivalent(fallback.parent_path(), folder / "far"));
}

// The current directory's full path may be out of the kernel's reach (too
// long, or under a folder that may not be searched): a relative name is
// taken from the directory itself.
TEST(NameResolverHost, RelativeNamesStayRelative) {
    FakeFileServices fake;
    fake.addFile("/work/help.hlp");
    fake.addFile("/work/docs/page.hlp");
    fake.addFile("/other.hlp");
    fake.setCurrentDirectory("/work");
    const std::vector<std::pair<std::string, Names>> cases{
        {"HELP.HLP", {"help.hlp"}},          {".\\DOCS\\PAGE.HLP", {"docs/page.hlp"}},
        {"..\\OTHER.HLP", {"../other.hlp"}}, {"DOCS\\..\\..\\OTHER.HLP", {"docs/../../other.hlp"}},
        {"\\OTHER.HLP", {"/other.hlp"}},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(resolveName(fake, name, false).matches, expected) << name;
    }
    EXPECT_EQ(resolveName(fake, "NEW.HLP", false).fallbackPath, "NEW.HLP");
    // A logged path containing "work" would show that a relative name had been made absolute. "/"
    // is let through because "\\OTHER.HLP" starts at the root.
    for (const FakeFileServices::CallRecord& call : fake.log()) {
        EXPECT_TRUE(call.path == "/" || call.path.find("work") == std::string::npos) << call.path;
    }
}

TEST(NameResolverHost, UnlistableDirectoryStillFindsTheNameAsTyped) {
    FakeFileServices fake;
    fake.addFile("/locked/inner/help.hlp");
    fake.fail(FakeFileServices::Call::listDirectory, FileFailure::accessRefused).onPath("/locked");
    // LOCKED is found by listing the root. Listing /locked is refused, so "inner" is tried as
    // typed and exists; below it, listing works again and finds help.hlp. In the second name
    // "INNER" as typed does not exist, and no listing is there to correct its case.
    EXPECT_EQ(resolveName(fake, "/LOCKED/inner/HELP.HLP", false).matches,
              Names{"/locked/inner/help.hlp"});
    EXPECT_TRUE(resolveName(fake, "/locked/INNER/HELP.HLP", false).directoryMissing);
}

// Folders "D" and "d" side by side at every level below at.
void addBothCases(FakeFileServices& fake, const std::string& at, int levels) {
    // Five levels add 2 + 4 + 8 + 16 + 32 = 62 folders, which with the root makes 63 to read.
    if (levels == 0) return;
    for (const char* name : {"/D", "/d"}) {
        const std::string folder = at + name;
        fake.addDirectory(folder);
        addBothCases(fake, folder, levels - 1);
    }
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The file lies at the end of the last way through the doubled levels, so
// the search reads every folder of them first. Whatever the tree, the whole
// name gets 64 directory reads; a search that needs more ends in
// "Too many files" rather than in an answer it does not know.
TEST(NameResolverBound, TheWholeNameGetsSixtyFourDirectoryReads) {
    // doubled counts the levels that hold both "D" and "d", plain the single "p" folders below
    // them, and reads the listings expected whether or not the file is found.
    struct Case {
        int doubled;
        int plain;
        int reads;
        bool found;
    };
    // clang-format off
    const std::vector<Case> cases{
        {5, 0, 63, true},   // 1 + 2 + ... + 32 folders, each read once
        {6, 0, 64, false},  // 127 folders
        {5, 1, 64, true},
        {0, 63, 64, true},  // a plain name 63 folders deep
        {0, 64, 64, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        FakeFileServices fake;
        addBothCases(fake, "", c.doubled);
        const std::string file = repeated("d/", c.doubled) + repeated("p/", c.plain) + "x.hlp";
        fake.addFile("/" + file);
        // Typed without a leading separator, so it is taken from the fake's default current
        // directory, the root, and the match comes back relative as well.
        const std::string name = repeated("D\\", c.doubled) + repeated("P\\", c.plain) + "X.HLP";
        SCOPED_TRACE(name);
        if (c.found) {
            EXPECT_EQ(resolveName(fake, name, false).matches, Names{file});
        } else {
            try {
                resolveName(fake, name, false);
                ADD_FAILURE() << "no error";
            } catch (const RunTimeError& failure) {
                EXPECT_EQ(failure.number(), error::TOO_MANY_FILES);
            }
        }
        // Checked after the error too: the 64th read is still made and the 65th is not.
        EXPECT_EQ(fake.count(FakeFileServices::Call::listDirectory), c.reads);
    }
}

TEST(NameResolverBound, DotsNeedNoReads) {
    FakeFileServices fake;
    fake.addFile("/x.hlp");
    const std::string name = repeated(".\\", 100'000) + repeated("..\\", 100'000) + "X.HLP";
    // Each "." vanishes from the result and each ".." stays, and going up from the root stays at
    // the root. The one read is the listing that finds x.hlp.
    EXPECT_EQ(resolveName(fake, name, false).matches, Names{repeated("../", 100'000) + "x.hlp"});
    EXPECT_EQ(fake.count(FakeFileServices::Call::listDirectory), 1);
}

}  // namespace
}  // namespace tomepeek
