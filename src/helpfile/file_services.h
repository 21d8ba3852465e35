// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tomepeek {

// Why a file service failed, in the terms the record-access rules act on.
// The POSIX implementation maps errno onto these in one table.
enum class FileFailure {
    none,
    fileNotFound,
    pathNotFound,
    accessRefused,
    noDirectoryEntry,  // no room for a new entry (create)
    sharingViolation,  // sharing or lock violation
    driveNotReady,
    unknownMedium,
    writeProtected,
    unknownUnit,
    hardwareFailure,  // any other device failure
    outOfHandles,     // the process or the system has no file handle left
    outOfMemory,
    isOutput,  // the file is the program's own standard output
    other,
};

enum class AccessMode { readWrite, writeOnly, readOnly };

enum class EntryKind { missing, regularFile, directory, other };

using FileHandle = int;

struct OpenResult {
    FileHandle handle = -1;
    FileFailure failure = FileFailure::none;
};

struct ReadResult {
    std::size_t count = 0;
    FileFailure failure = FileFailure::none;
};

// A directory's entry names, without "." and "..". The failure is
// fileNotFound or pathNotFound when there is no such directory,
// accessRefused when it may not be listed, anything else when the listing
// itself failed.
struct ListResult {
    std::vector<std::string> names{};
    FileFailure failure = FileFailure::none;
};

// What an entry is, links followed. A name that leads nowhere (nothing
// there, a file taken for a directory, a link loop, a name too long) is
// missing with no failure; the failure tells why the host could not say.
struct KindResult {
    EntryKind kind = EntryKind::missing;
    FileFailure failure = FileFailure::none;
};

// The operating system's file services, behind an interface so tests can
// fail any call with any reason. Paths are host paths; a relative one is
// taken from the current directory.
class FileServices {
  public:
    FileServices() = default;
    FileServices(const FileServices&) = delete;
    FileServices& operator=(const FileServices&) = delete;
    virtual ~FileServices() = default;

    virtual OpenResult open(const std::string& path, AccessMode mode) = 0;
    // Creates an empty file with ordinary permissions and closes it again.
    virtual FileFailure create(const std::string& path) = 0;
    virtual FileFailure close(FileHandle handle) = 0;
    // One positioned read of up to buffer.size() bytes; an interrupted read
    // is retried, never taken for the end.
    virtual ReadResult readAt(FileHandle handle, std::uint64_t position,
                              std::span<std::uint8_t> buffer) = 0;

    // What name resolution needs.
    virtual ListResult listDirectory(const std::string& path) = 0;
    virtual KindResult kindOf(const std::string& path) = 0;
};

}  // namespace tomepeek
