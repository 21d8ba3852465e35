// SPDX-License-Identifier: MIT
#include "hlp/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tomepeek::hlp {

namespace {

// Gathers output in a buffer and sends it to standard output, to a device or FIFO, or to a scratch
// file that takes the target's place at the end. The constructor picks the destination, write()
// flushes once 65536 bytes have gathered, and commit() must come last, as bytes still buffered are
// lost without it. The scratch file's name is held twice: in the object for its destructor, and in
// a static array for the signal handler, which therefore knows one scratch file at a time.
constexpr std::size_t WRITE_CHUNK = 1 << 16;
constexpr int MOST_LINKS = 40;  // as the kernel follows at most

// The hidden file to remove if a signal ends the run: set and cleared with
// the signals blocked, read by the handler alone.
std::array<char, PATH_MAX> scratchToRemove{};
volatile sig_atomic_t scratchPending = 0;

// Blocks signals for the length of a scope and then puts the former mask back; a signal that
// arrives meanwhile stays pending and is delivered at the end of the scope.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_{};
};

void removeScratchAndDie(int signalNumber) {
    if (scratchPending != 0) unlink(scratchToRemove.data());
    // With the default action back, the raised signal waits until the handler returns, as all
    // signals are blocked in it, and then ends the process. The parent thus sees a death by that
    // signal, not an ordinary exit.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void installCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = removeScratchAndDie;
    sigfillset(&action.sa_mask);
    for (const int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) {
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        // A signal the caller ignores stays ignored, as nohup means it.
        if (current.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
    }
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".", so the result can always be followed by a
// slash and a name.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name leads to through symbolic links; the last one may be
// missing, to be made.
std::string followLinks(const std::string& name) {
    std::string path = name;
    for (int hop = 0; hop < MOST_LINKS; ++hop) {
        struct stat status {};
        // Any lstat failure ends the walk with the name reached so far; the constructor's stat()
        // then tells a missing file from a real error.
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::array<char, PATH_MAX> link{};
        const ssize_t length = readlink(path.c_str(), link.data(), link.size() - 1);
        if (length < 0) throw FileError(name, systemReason(errno));
        const std::string to(link.data(), static_cast<std::size_t>(length));
        // A relative link counts from the folder that holds the link, not from the working
        // directory: "a/b" pointing to "c" leads to "a/c".
        if (to.starts_with('/')) {
            path = to;
        } else {
            path = folderOf(path);
            path += '/';
            path += to;
        }
    }
    throw FileError(name, systemReason(ELOOP));
}

// One write() may take only part of the bytes, so the rest is offered again, as it is after an
// interruption by a signal.
bool writeAll(int descriptor, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

OutputFile::OutputFile(const std::string& name, std::optional<FileIdentity> input) : name_(name) {
    if (name == STANDARD_STREAM) {
        if (standardOutputClosedAtStart()) fail(EBADF);
        descriptor_ = STDOUT_FILENO;
        if (input && identityOf(descriptor_) == input)
            throw FileError(shownName(name, true), "is the input file; it is left as it was");
        return;
    }
    target_ = followLinks(name);
    struct stat status {};
    const bool exists = stat(target_.c_str(), &status) == 0;
    // Only a missing file is acceptable here, as one that will be made.
    if (!exists && errno != ENOENT) fail(errno);
    // Device and inode are compared, not names, so a hard link or another spelling of the path is
    // caught too, before anything is opened or created.
    if (exists && input && FileIdentity{status.st_dev, status.st_ino} == *input)
        throw FileError(name, "is the input file; both are left as they were");
    if (exists && S_ISDIR(status.st_mode)) fail(EISDIR);
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a FIFO is where the bytes go, not a file to replace.
        descriptor_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (descriptor_ < 0) fail(errno);
        closeAtEnd_ = true;
        return;
    }
    openReplacement(exists ? &status : nullptr);
}

void OutputFile::openReplacement(const struct ::stat* existing) {
    installCleanup();
    // "a/b.txt" gives "a/.b.txt.XXXXXX". Being in the target's own folder lets rename() work,
    // which cannot cross file systems.
    std::string pattern = folderOf(target_) + "/." + baseOf(target_) + ".XXXXXX";
    {
        // No signal may fall between making the file and recording its name, or the handler would
        // leave the file behind.
        const SignalsHeld held;
        const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0) fail(errno);
        scratch_.descriptor = descriptor;
        scratch_.path = pattern;
        if (pattern.size() < scratchToRemove.size()) {
            std::memcpy(scratchToRemove.data(), pattern.c_str(), pattern.size() + 1);
            // Set after the name is copied, so the handler never finds the flag up with half a
            // name.
            scratchPending = 1;
        }
    }
    descriptor_ = scratch_.descriptor;
    if (existing == nullptr) {
        // The mask can only be read by setting it, hence the two calls. mkostemp() makes the file
        // 0600; this gives a new file its usual mode instead, 0644 under a mask of 022.
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(descriptor_, 0666 & ~mask) != 0) fail(errno);
        return;
    }
    // The owner first: a change of owner may clear the mode's set-id bits.
    if (fchown(descriptor_, existing->st_uid, existing->st_gid) != 0)
        (void)!fchown(descriptor_, static_cast<uid_t>(-1), existing->st_gid);
    // The mask keeps the permission, set-id and sticky bits and drops the file type.
    if (fchmod(descriptor_, existing->st_mode & 07777) != 0) fail(errno);
}

// After a commit() that succeeded, the descriptor is -1 and the path empty, so nothing is closed
// twice and the renamed file is not touched.
OutputFile::Scratch::~Scratch() {
    if (descriptor >= 0) close(descriptor);
    if (path.empty()) return;
    const SignalsHeld held;
    unlink(path.c_str());
    scratchPending = 0;
}

OutputFile::~OutputFile() {
    if (closeAtEnd_) close(descriptor_);
}

void OutputFile::write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= WRITE_CHUNK) flush();
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void OutputFile::flush() {
    int error = 0;
    if (!writeAll(descriptor_, buffer_, error)) fail(error);
    buffer_.clear();
}

void OutputFile::commit() {
    flush();
    if (closeAtEnd_) {
        // Cleared before the close, so that the destructor does not close the descriptor again if
        // this one fails.
        closeAtEnd_ = false;
        if (close(descriptor_) != 0) fail(errno);
    }
    if (scratch_.path.empty()) return;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (fsync(descriptor_) != 0) fail(errno);
    scratch_.descriptor = -1;
    if (close(descriptor_) != 0) fail(errno);
    // Held until the flag is down, so the handler cannot act on a scratch name that has already
    // been renamed away.
    const SignalsHeld held;
    if (rename(scratch_.path.c_str(), target_.c_str()) != 0) fail(errno);
    scratch_.path.clear();
    scratchPending = 0;
}

void OutputFile::fail(int error) const {
    // A reader that closed the pipe gets an exception type of its own, which runTool() turns into
    // a failing status without a message.
    if (error == EPIPE && name_ == STANDARD_STREAM) throw ReaderGone{};
    throw FileError(shownName(name_, true), systemReason(error));
}

}  // namespace tomepeek::hlp
