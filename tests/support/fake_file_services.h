// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "helpfile/file_services.h"

namespace tomepeek::test_support {

// An in-memory file system behind FileServices. Paths are "/" separated,
// relative ones taken from the current directory; adding an entry (by its
// absolute path) adds its directories. The services take "." and ".." in
// paths as the host does; there are no links. Any call can be made to fail,
// and every call is logged.
class FakeFileServices : public FileServices {
  public:
    enum class Call { open, create, close, readAt, listDirectory, kindOf };

    struct CallRecord {
        Call call = Call::open;
        std::string path{};  // empty for calls on a handle
        std::optional<AccessMode> mode{};
        FileHandle handle = -1;
        std::uint64_t position = 0;
        std::size_t size = 0;
    };

    // Makes matching calls fail; narrow it with the setters. Rules are tried
    // in the order they were made, and one that is used up is passed over.
    struct FailureRule {
        Call call = Call::open;
        FileFailure failure = FileFailure::none;
        std::optional<AccessMode> mode{};
        std::optional<std::string> path{};
        int remaining = -1;  // below zero: for ever

        FailureRule& inMode(AccessMode m) { return mode = m, *this; }
        FailureRule& onPath(std::string p) { return path = std::move(p), *this; }
        FailureRule& times(int n) { return remaining = n, *this; }
    };

    FakeFileServices();

    void addFile(const std::string& path, std::string contents = {});
    // A file of `size` bytes, all zero, held without its bytes.
    void addZeroFile(const std::string& path, std::uint64_t size);
    void addDirectory(const std::string& path);
    // An entry that is neither a file nor a directory (a FIFO, a device).
    void addOther(const std::string& path);
    // Where relative paths start.
    void setCurrentDirectory(std::string path) { current_ = std::move(path); }

    // The call returns the failure.
    FailureRule& fail(Call call, FileFailure failure);

    bool exists(const std::string& path) const { return entries_.contains(path); }
    const std::string& contents(const std::string& path) const;
    std::size_t openHandles() const { return handles_.size(); }

    const std::vector<CallRecord>& log() const { return log_; }
    int count(Call call) const;
    std::vector<AccessMode> openModes() const;

    OpenResult open(const std::string& path, AccessMode mode) override;
    FileFailure create(const std::string& path) override;
    FileFailure close(FileHandle handle) override;
    ReadResult readAt(FileHandle handle, std::uint64_t position,
                      std::span<std::uint8_t> buffer) override;
    ListResult listDirectory(const std::string& path) override;
    KindResult kindOf(const std::string& path) override;

  private:
    struct Entry {
        EntryKind kind;
        std::string contents;
        std::uint64_t zeroBytes = 0;  // after the contents
    };
    struct Handle {
        std::string path;
        AccessMode mode;
    };

    void addEntry(const std::string& path, Entry entry);
    std::optional<std::string> entryPath(const std::string& path) const;
    FileFailure injected(const CallRecord& record);
    FileFailure missingFailure(const std::string& path) const;

    std::map<std::string, Entry> entries_;
    std::map<FileHandle, Handle> handles_;
    FileHandle nextHandle_ = 3;
    std::string current_ = "/";
    std::deque<FailureRule> rules_;  // deque: fail() hands out references
    std::vector<CallRecord> log_;
};

}  // namespace tomepeek::test_support
