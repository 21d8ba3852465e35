// SPDX-License-Identifier: MIT
#include "helpfile/posix_file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>
#include <memory>

namespace tomepeek {

namespace {

enum class Operation { access, create, search };

struct ErrnoRow {
    int number;
    FileFailure onAccess;  // open, read, close
    FileFailure onCreate;
    FileFailure onSearch;  // listing a directory, looking at an entry
};

// How the host's reasons become the failures the record-access rules and
// the name search act on. Every errno not listed is FileFailure::other,
// which those rules answer with "Path/File access error".
//
// - ENOENT: a missing file, unless its directory is missing too; the caller
//   tells the two apart by looking at the parent.
// - EACCES, EPERM: refused; an open then retries in the lesser modes.
// - EROFS: for a create, a write-protected disk; opens are for reading and
//   do not meet it.
// - ETXTBSY, EAGAIN, EWOULDBLOCK: what the host has of sharing and lock
//   violations (a lease or lock).
// - ENOSPC, EDQUOT, EMFILE, ENFILE: a create that found no room for the
//   new entry; an open does not meet the first two, and running out of
//   handles there is no reason the rules single out. A search out of
//   handles or memory must not pass for a name that is not there, so it
//   keeps the reason.
// - EIO, ENXIO, ENODEV, ENOMEDIUM, EMEDIUMTYPE: device trouble, raised at
//   once by the rules as the matching hardware failure.
// - ENAMETOOLONG, ELOOP, EISDIR, EEXIST fall to other: the name cannot work,
//   and a create never takes over an entry that is already there. To a
//   search the first two are a name that leads nowhere.
constexpr std::array ERRNO_TABLE{
    ErrnoRow{ENOENT, FileFailure::fileNotFound, FileFailure::fileNotFound,
             FileFailure::fileNotFound},
    ErrnoRow{ENOTDIR, FileFailure::pathNotFound, FileFailure::pathNotFound,
             FileFailure::pathNotFound},
    ErrnoRow{EACCES, FileFailure::accessRefused, FileFailure::accessRefused,
             FileFailure::accessRefused},
    ErrnoRow{EPERM, FileFailure::accessRefused, FileFailure::accessRefused,
             FileFailure::accessRefused},
    ErrnoRow{EROFS, FileFailure::accessRefused, FileFailure::writeProtected, FileFailure::other},
    ErrnoRow{ETXTBSY, FileFailure::sharingViolation, FileFailure::sharingViolation,
             FileFailure::other},
    ErrnoRow{EAGAIN, FileFailure::sharingViolation, FileFailure::sharingViolation,
             FileFailure::other},
    ErrnoRow{EWOULDBLOCK, FileFailure::sharingViolation, FileFailure::sharingViolation,
             FileFailure::other},
    ErrnoRow{ENOSPC, FileFailure::other, FileFailure::noDirectoryEntry, FileFailure::other},
    ErrnoRow{EDQUOT, FileFailure::other, FileFailure::noDirectoryEntry, FileFailure::other},
    ErrnoRow{EMFILE, FileFailure::other, FileFailure::noDirectoryEntry, FileFailure::outOfHandles},
    ErrnoRow{ENFILE, FileFailure::other, FileFailure::noDirectoryEntry, FileFailure::outOfHandles},
    ErrnoRow{ENOMEM, FileFailure::other, FileFailure::other, FileFailure::outOfMemory},
    ErrnoRow{EIO, FileFailure::hardwareFailure, FileFailure::hardwareFailure,
             FileFailure::hardwareFailure},
    ErrnoRow{ENXIO, FileFailure::unknownUnit, FileFailure::unknownUnit, FileFailure::unknownUnit},
    ErrnoRow{ENODEV, FileFailure::unknownUnit, FileFailure::unknownUnit, FileFailure::unknownUnit},
    ErrnoRow{ENOMEDIUM, FileFailure::driveNotReady, FileFailure::driveNotReady,
             FileFailure::driveNotReady},
    ErrnoRow{EMEDIUMTYPE, FileFailure::unknownMedium, FileFailure::unknownMedium,
             FileFailure::unknownMedium},
    ErrnoRow{ENAMETOOLONG, FileFailure::other, FileFailure::other, FileFailure::fileNotFound},
    ErrnoRow{ELOOP, FileFailure::other, FileFailure::other, FileFailure::fileNotFound},
};

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regularFile;
    if (S_ISDIR(mode)) return EntryKind::directory;
    return EntryKind::other;
}

EntryKind kindAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return EntryKind::missing;
    return kindOfMode(status.st_mode);
}

FileFailure failureOf(int number, Operation operation, const std::string& path) {
    for (const ErrnoRow& row : ERRNO_TABLE) {
        if (row.number != number) continue;
        const FileFailure failure = operation == Operation::access   ? row.onAccess
                                    : operation == Operation::create ? row.onCreate
                                                                     : row.onSearch;
        if (failure == FileFailure::fileNotFound && operation != Operation::search &&
            kindAt(parentOf(path)) != EntryKind::directory) {
            return FileFailure::pathNotFound;
        }
        return failure;
    }
    return FileFailure::other;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

OpenResult PosixFileServices::open(const std::string& path, AccessMode /*mode*/) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {.failure = failureOf(errno, Operation::access, path)};
    }
    if (!S_ISREG(status.st_mode)) return {.failure = FileFailure::other};

    // Every mode opens for reading only: nothing ever writes a record, and a
    // writable open would let a stray write reach the file, break a lease
    // and tell file watchers the file was written at its close. A file that
    // refuses reading therefore fails here, whatever mode was asked for.
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle < 0) return {.failure = failureOf(errno, Operation::access, path)};
    // The entry may have been replaced since the stat.
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(handle);
        return {.failure = FileFailure::other};
    }
    if (standardOutput_ && standardOutput_->device == status.st_dev &&
        standardOutput_->inode == status.st_ino) {
        ::close(handle);
        return {.failure = FileFailure::isOutput};
    }
    return {.handle = handle};
}

std::optional<PosixFileServices::FileIdentity> PosixFileServices::identityOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

FileFailure PosixFileServices::create(const std::string& path) {
    // O_EXCL: never truncate a file that appeared meanwhile, and never
    // follow a symbolic link to make a file somewhere else.
    const int handle =
        ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
    if (handle < 0) return failureOf(errno, Operation::create, path);
    return close(handle);
}

FileFailure PosixFileServices::close(FileHandle handle) {
    // After EINTR Linux has released the handle already, and nothing of ours
    // was waiting to be written, so it is not a failure.
    if (::close(handle) != 0 && errno != EINTR) {
        return failureOf(errno, Operation::access, {});
    }
    return FileFailure::none;
}

ReadResult PosixFileServices::readAt(FileHandle handle, std::uint64_t position,
                                     std::span<std::uint8_t> buffer) {
    ReadResult result;
    while (result.count < buffer.size()) {
        const std::uint64_t at = position + result.count;
        if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            result.failure = FileFailure::other;
            return result;
        }
        const auto rest = buffer.subspan(result.count);
        const ssize_t got = ::pread(handle, rest.data(), rest.size(), static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            result.failure = failureOf(errno, Operation::access, {});
            return result;
        }
        if (got == 0) break;
        result.count += static_cast<std::size_t>(got);
    }
    return result;
}

ListResult PosixFileServices::listDirectory(const std::string& path) {
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(path.c_str()));
    if (!directory) return {.failure = failureOf(errno, Operation::search, path)};
    ListResult result;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") result.names.push_back(name);
    }
    if (errno != 0) return {.failure = failureOf(errno, Operation::search, path)};
    return result;
}

KindResult PosixFileServices::kindOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return {.kind = kindOfMode(status.st_mode)};
    const FileFailure failure = failureOf(errno, Operation::search, path);
    if (failure == FileFailure::fileNotFound || failure == FileFailure::pathNotFound) return {};
    return {.failure = failure};
}

}  // namespace tomepeek
