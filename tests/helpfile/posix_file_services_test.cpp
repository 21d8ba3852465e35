// SPDX-License-Identifier: MIT
#include "helpfile/posix_file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "helpfile/help_file.h"
#include "support/temporary_directory.h"

namespace tomepeek {
namespace {

using test_support::TemporaryDirectory;

// Exercises the POSIX file services on real files in a temporary directory, from opening and
// reading to creating, listing and classifying entries. The fixture gives each test its own folder
// and services object, and outcomes are often checked from outside as well, with direct system or
// standard library calls. Some tests depend on process-wide state: handle numbering, or the handle
// limit, which has to be put back before other code needs a handle. The last test stacks the help
// file layer on a counting wrapper, so it can check both how often the host is read and that
// viewing leaves the file's bytes and modification time alone.
std::string readWhole(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

class PosixFileServicesTest : public ::testing::Test {
  protected:
    TemporaryDirectory folder;
    PosixFileServices services;
};

TEST_F(PosixFileServicesTest, ReadsFillTheBufferUntilTheEnd) {
    std::string contents(100, 'a');
    // Marks the first byte of the second 80-byte read, so that read can only put 'b' in buffer[0]
    // if it starts at offset 80. It then gets 100 - 80 = 20 bytes.
    contents[80] = 'b';
    const std::string path = folder.write("help.hlp", contents);
    const OpenResult opened = services.open(path, AccessMode::readOnly);
    ASSERT_EQ(opened.failure, FileFailure::none);

    std::array<std::uint8_t, 80> buffer{};
    EXPECT_EQ(services.readAt(opened.handle, 0, buffer).count, 80u);
    const ReadResult tail = services.readAt(opened.handle, 80, buffer);
    EXPECT_EQ(tail.count, 20u);
    EXPECT_EQ(buffer[0], 'b');
    // This position is 16 below 2^32 and would turn negative if it were narrowed to a signed
    // 32-bit offset. A read past the end has to report zero bytes, not a failure.
    const ReadResult beyond = services.readAt(opened.handle, 4'294'967'280u, buffer);
    EXPECT_EQ(beyond.count, 0u);
    EXPECT_EQ(beyond.failure, FileFailure::none);
    EXPECT_EQ(services.close(opened.handle), FileFailure::none);
    // The second close must fail. No file is opened in between, so the handle number cannot have
    // been taken over by another file.
    EXPECT_EQ(services.close(opened.handle), FileFailure::other);
}

TEST_F(PosixFileServicesTest, EveryModeOpensForReadingOnly) {
    const std::string path = folder.write("help.hlp", std::string(80, 'r'));
    for (AccessMode mode : {AccessMode::readWrite, AccessMode::writeOnly, AccessMode::readOnly}) {
        const OpenResult opened = services.open(path, mode);
        ASSERT_EQ(opened.failure, FileFailure::none);
        // The access mode is a field of the flags, not a single bit, so it has to be masked with
        // O_ACCMODE before it is compared. The write below then checks the same thing by trying
        // it: a read-only descriptor refuses it.
        EXPECT_EQ(::fcntl(opened.handle, F_GETFL) & O_ACCMODE, O_RDONLY);
        EXPECT_EQ(::write(opened.handle, "w", 1), -1);
        std::array<std::uint8_t, 80> buffer{};
        EXPECT_EQ(services.readAt(opened.handle, 0, buffer).count, 80u);
        services.close(opened.handle);
    }
    EXPECT_EQ(readWhole(path), std::string(80, 'r'));
}

// Whatever name reaches it, the file open as standard output is not opened:
// what the program writes would land in it.
TEST_F(PosixFileServicesTest, TheFileOfStandardOutputIsNotOpened) {
    const std::string output = folder.write("out.hlp", std::string(80, 'o'));
    // A hard link gives the same file a second name that no path comparison would connect with the
    // first, so both names are refused only if the file itself is compared.
    std::filesystem::create_hard_link(output, folder / "again.hlp");
    const std::string other = folder.write("other.hlp", std::string(80, 'x'));
    const int descriptor = ::open(output.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // The identity is taken while the descriptor is open and must stay usable after the close
    // below. The file lives on under its two names, so it still is the one to refuse.
    PosixFileServices guarded(PosixFileServices::identityOf(descriptor));
    ::close(descriptor);
    // dup returns the lowest unused descriptor, and closing it frees that number again. If a
    // refused open kept a descriptor, the same probe after the loop would return a higher one.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    for (const std::string& path : std::vector<std::string>{output, folder / "again.hlp"}) {
        const OpenResult refused = guarded.open(path, AccessMode::readOnly);
        EXPECT_EQ(refused.failure, FileFailure::isOutput) << path;
        EXPECT_LT(refused.handle, 0);
    }
    EXPECT_EQ(::dup(0), lowestFree) << "a refused open left a handle open";
    ::close(lowestFree);
    const OpenResult opened = guarded.open(other, AccessMode::readOnly);
    EXPECT_EQ(opened.failure, FileFailure::none);
    guarded.close(opened.handle);
    EXPECT_EQ(readWhole(output), std::string(80, 'o'));
}

TEST_F(PosixFileServicesTest, OpenFailuresTellMissingFilesFromMissingPaths) {
    folder.write("file", "x");
    std::filesystem::create_directory(folder.path() / "dir");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // The paths are relative to the test's folder. What matters is where the lookup breaks: in
    // "dir/missing" only the last part is absent, while "nodir/missing" and "file/missing" already
    // fail on the way, at a directory that is absent or is a plain file.
    const std::vector<std::pair<std::string, FileFailure>> cases{
        {"dir/missing", FileFailure::fileNotFound},
        {"nodir/missing", FileFailure::pathNotFound},
        {"file/missing", FileFailure::pathNotFound},
        {"dir", FileFailure::other},
        {"fifo", FileFailure::other},  // would block an open or a read
    };
    for (const auto& [relative, expected] : cases) {
        for (AccessMode mode : {AccessMode::readWrite, AccessMode::readOnly}) {
            const OpenResult result = services.open(folder / relative, mode);
            EXPECT_EQ(result.failure, expected) << relative;
            EXPECT_LT(result.handle, 0);
        }
    }
}

TEST_F(PosixFileServicesTest, CreateMakesOnlyNewEmptyFiles) {
    const std::string fresh = folder / "NEW.HLP";
    EXPECT_EQ(services.create(fresh), FileFailure::none);
    EXPECT_EQ(services.kindOf(fresh).kind, EntryKind::regularFile);
    EXPECT_EQ(std::filesystem::file_size(fresh), 0u);

    const std::string existing = folder.write("old.hlp", "keep");
    // The old file has to survive with its contents, so create must not truncate what is already
    // there.
    EXPECT_EQ(services.create(existing), FileFailure::other);
    EXPECT_EQ(readWhole(existing), "keep");

    const std::string link = folder / "link.hlp";
    // The link's target does not exist. Following the link would create target.hlp, so the link
    // itself has to count as an existing entry.
    std::filesystem::create_symlink(folder / "target.hlp", link);
    EXPECT_EQ(services.create(link), FileFailure::other);
    EXPECT_FALSE(std::filesystem::exists(folder / "target.hlp"));

    EXPECT_EQ(services.create(folder / "nodir/NEW.HLP"), FileFailure::pathNotFound);
}

TEST_F(PosixFileServicesTest, DirectoriesListWithoutDotEntries) {
    folder.write("a", "");
    folder.write("sub/b", "");
    ListResult listing = services.listDirectory(folder.path().string());
    EXPECT_EQ(listing.failure, FileFailure::none);
    // A directory is read in no promised order, so the names are sorted before comparing. "sub/b"
    // must not show up, since only direct children are listed.
    std::ranges::sort(listing.names);
    EXPECT_EQ(listing.names, (std::vector<std::string>{"a", "sub"}));
    EXPECT_EQ(services.kindOf(folder / "sub").kind, EntryKind::directory);
    EXPECT_EQ(services.kindOf(folder / "a").kind, EntryKind::regularFile);
}

// Only a name that leads nowhere is missing; every other failure comes back
// as such, so that the search does not take it for an absent file.
TEST_F(PosixFileServicesTest, NamesThatLeadNowhereAreMissingWithoutAFailure) {
    folder.write("a", "");
    // The link points to itself, so resolving it ends in an error about too many links rather than
    // a plain "no such file".
    std::filesystem::create_symlink("loop", folder / "loop");
    // These fail for different reasons: an absent name, a plain file used as a directory, a link
    // loop, and a name of 300 bytes where common file systems allow 255.
    const std::vector<std::string> nowhere{"missing", "a/b", "loop", std::string(300, 'n')};
    for (const std::string& relative : nowhere) {
        const KindResult kind = services.kindOf(folder / relative);
        EXPECT_EQ(kind.kind, EntryKind::missing) << relative;
        EXPECT_EQ(kind.failure, FileFailure::none) << relative;
        const FileFailure listing = services.listDirectory(folder / relative).failure;
        EXPECT_TRUE(listing == FileFailure::fileNotFound || listing == FileFailure::pathNotFound)
            << relative;
    }
    EXPECT_EQ(services.listDirectory(folder / "a").failure, FileFailure::pathNotFound);
}

TEST_F(PosixFileServicesTest, ListingWithoutAFreeHandleSaysSo) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The lowest free handle becomes the limit, so no further one can be had.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = limit;
    // The soft limit is one more than the highest number that may be handed out. If 5 is the
    // lowest free handle, a limit of 5 allows only 0 to 4, all in use.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The limit is restored right after this call, before the check, because reporting a failure
    // or removing the folder may need handles. The hard limit was left alone, so raising the soft
    // one again needs no privilege.
    const ListResult listing = services.listDirectory(folder.path().string());
    ::setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(listing.failure, FileFailure::outOfHandles);
}

TEST_F(PosixFileServicesTest, AFolderThatMayNotBeReadOrSearchedIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    folder.write("shut/x", "");
    // Without read permission the folder cannot be listed, and without search permission "x"
    // inside it cannot be looked up.
    std::filesystem::permissions(folder / "shut", std::filesystem::perms::none);
    EXPECT_EQ(services.listDirectory(folder / "shut").failure, FileFailure::accessRefused);
    EXPECT_EQ(services.kindOf(folder / "shut/x").failure, FileFailure::accessRefused);
    // Gives access back so that the folder can be emptied and removed. The checks above are
    // EXPECTs, so this line is reached even when they fail.
    std::filesystem::permissions(folder / "shut", std::filesystem::perms::owner_all);
}

// Counts the reads that pass through to the host.
class CountingFileServices final : public FileServices {
  public:
    OpenResult open(const std::string& path, AccessMode mode) override {
        return host.open(path, mode);
    }
    FileFailure create(const std::string& path) override {
        ++creates;
        return host.create(path);
    }
    FileFailure close(FileHandle handle) override { return host.close(handle); }
    ReadResult readAt(FileHandle handle, std::uint64_t position,
                      std::span<std::uint8_t> buffer) override {
        ++reads;
        return host.readAt(handle, position, buffer);
    }
    ListResult listDirectory(const std::string& path) override { return host.listDirectory(path); }
    KindResult kindOf(const std::string& path) override { return host.kindOf(path); }

    PosixFileServices host;
    int reads = 0;
    int creates = 0;
};

TEST_F(PosixFileServicesTest, ViewingLeavesTheFileAsItWas) {
    std::string contents;
    for (int i = 0; i < 250; ++i) contents += static_cast<char>('A' + i % 26);
    const std::string path = folder.write("help.hlp", contents);
    // Access and modification time are set far in the past, so that any write to the file would
    // visibly move the modification time.
    const timespec longAgo[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);

    CountingFileServices counting;
    HelpFiles files(counting);
    // The file on disk is "help.hlp", so opening it by this name also needs a lookup that
    // disregards case.
    openHelpFile(files, folder / "HELP.HLP", 1, RECORD_LENGTH);
    HelpRecord record{};
    std::string seen;
    for (std::int32_t number = 1; number <= 5; ++number) {
        loadHelpRecord(files, 1, number, record);
        seen += recordText(record);
    }
    closeAllFiles(files);

    // One read for each record, the fifth included, although it starts at byte 320 of a 250-byte
    // file.
    EXPECT_EQ(counting.reads, 5);
    EXPECT_EQ(counting.creates, 0);
    EXPECT_EQ(seen.substr(0, 250), contents);
    // Five records of 80 bytes make 400. Record 4 starts at 240 and holds 10 file bytes and 70
    // zeros, record 5 is 80 zeros: 150 in all.
    EXPECT_EQ(seen.substr(250), std::string(150, '\0'));
    EXPECT_EQ(readWhole(path), contents);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, longAgo[1].tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, 0);
}

}  // namespace
}  // namespace tomepeek
