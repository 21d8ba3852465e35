// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>

#include "helpfile/file_services.h"

namespace tomepeek {

// File services of a POSIX host.
//
// The help file is only ever read, so open() asks the host for reading
// whatever access mode it is given; the mode still steers the callers'
// retries.
//
// Only regular files are ever opened: a FIFO would block the open or every
// read, and opening a device node can have effects of its own, so any other
// kind of entry is refused (FileFailure::other) before and again after the
// open. Opens carry O_NONBLOCK as well, which on a regular file matters only
// where a lease or lock is held: the open or read then fails with a sharing
// violation instead of waiting.
//
// A file that is the program's standard output is never opened
// (FileFailure::isOutput): what the program writes would land in it.
class PosixFileServices final : public FileServices {
  public:
    // What makes two names and descriptors one file.
    struct FileIdentity {
        dev_t device;
        ino_t inode;
    };
    // The identity of the file open on descriptor, if it can be had.
    static std::optional<FileIdentity> identityOf(int descriptor);

    explicit PosixFileServices(std::optional<FileIdentity> standardOutput = std::nullopt)
        : standardOutput_(standardOutput) {}

    OpenResult open(const std::string& path, AccessMode mode) override;
    FileFailure create(const std::string& path) override;
    FileFailure close(FileHandle handle) override;
    ReadResult readAt(FileHandle handle, std::uint64_t position,
                      std::span<std::uint8_t> buffer) override;

    ListResult listDirectory(const std::string& path) override;
    KindResult kindOf(const std::string& path) override;

  private:
    std::optional<FileIdentity> standardOutput_;
};

}  // namespace tomepeek
