// SPDX-License-Identifier: MIT
#include "support/fake_file_services.h"

#include <algorithm>
#include <stdexcept>

namespace tomepeek::test_support {

namespace {

// Acts as a file system for tests, held in a sorted map from absolute paths to entries. Set-up
// calls fill the map and add the directories above each new entry. A service call first passes
// through injected, which logs it and may supply a planned failure; otherwise a path is resolved
// by entryPath and looked up in the map. Opening stores the resolved path and the mode under a new
// handle number, and readAt goes from that number back to the entry to produce its bytes.
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// Strips trailing slashes, so "/a//" becomes "/a", but leaves a lone "/" as it is. Dots and
// doubled slashes inside the path stay.
std::string normalised(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// The entry a host path names: "." and ".." taken as the kernel takes them
// (the fake has no links, so ".." is the parent), every directory on the
// way required. Nothing when a directory on the way is missing.
std::optional<std::string> FakeFileServices::entryPath(const std::string& path) const {
    // An empty path takes the relative branch too and so ends up naming the current directory.
    const std::string full = !path.empty() && path.front() == '/' ? path : current_ + "/" + path;
    std::string at = "/";
    std::size_t start = 1;
    while (start <= full.size()) {
        const std::size_t end = std::min(full.find('/', start), full.size());
        const std::string part = full.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        // Checks the place reached so far before stepping on, so the last part itself may be
        // absent and is left to the caller. For "/a/../b", "/a" must be a directory before ".."
        // leads back to "/", and the result is "/b" whether or not that exists.
        const auto here = entries_.find(at);
        if (here == entries_.end() || here->second.kind != EntryKind::directory) {
            return std::nullopt;
        }
        if (part == "..") {
            at = parentOf(at);
        } else {
            // Under the root the slash is already there; without clearing it the key would become
            // "//b" and match nothing.
            if (at == "/") at.clear();
            at += '/';
            at += part;
        }
    }
    return at;
}

FakeFileServices::FakeFileServices() {
    entries_["/"] = {EntryKind::directory, {}};
}

void FakeFileServices::addEntry(const std::string& path, Entry entry) {
    const std::string at = normalised(path);
    if (at.empty() || at.front() != '/') throw std::invalid_argument("fake paths are absolute");
    // addDirectory and addEntry call each other up the path until a directory exists: for "/a/b/c"
    // this adds "/a", then "/a/b". The root entry made by the constructor ends the climb.
    if (at != "/") addDirectory(parentOf(at));
    entries_[at] = std::move(entry);
}

void FakeFileServices::addFile(const std::string& path, std::string contents) {
    addEntry(path, {EntryKind::regularFile, std::move(contents)});
}

void FakeFileServices::addZeroFile(const std::string& path, std::uint64_t size) {
    addEntry(path, {EntryKind::regularFile, {}, size});
}

void FakeFileServices::addDirectory(const std::string& path) {
    const std::string at = normalised(path);
    // An entry already there is left alone, whereas addEntry replaces one.
    if (!entries_.contains(at)) addEntry(at, {EntryKind::directory, {}});
}

void FakeFileServices::addOther(const std::string& path) {
    addEntry(path, {EntryKind::other, {}});
}

FakeFileServices::FailureRule& FakeFileServices::fail(Call call, FileFailure failure) {
    FailureRule& rule = rules_.emplace_back();
    rule.call = call;
    rule.failure = failure;
    return rule;
}

const std::string& FakeFileServices::contents(const std::string& path) const {
    return entries_.at(normalised(path)).contents;
}

int FakeFileServices::count(Call call) const {
    // Counts from the log, so calls that were made to fail are included.
    return static_cast<int>(
        std::ranges::count(log_, call, [](const CallRecord& record) { return record.call; }));
}

std::vector<AccessMode> FakeFileServices::openModes() const {
    std::vector<AccessMode> modes;
    for (const CallRecord& record : log_) {
        if (record.call == Call::open) modes.push_back(*record.mode);
    }
    return modes;
}

FileFailure FakeFileServices::injected(const CallRecord& record) {
    // Logged before the rules are tried, so a call that fails by a rule still appears in the log.
    log_.push_back(record);
    for (FailureRule& rule : rules_) {
        // With times(2), remaining goes 2, 1, 0 and the third matching call passes over the rule.
        // A negative value is not counted down and so does not run out.
        if (rule.call != record.call || rule.remaining == 0) continue;
        if (rule.mode && rule.mode != record.mode) continue;
        // Compares the path as the caller spelled it, before "." or the current directory is
        // resolved: a rule on "/a/b" does not match a call for "b".
        if (rule.path && *rule.path != record.path) continue;
        if (rule.remaining > 0) --rule.remaining;
        // The first match decides. A rule whose failure is none therefore lets a call through and
        // shields it from later rules.
        return rule.failure;
    }
    return FileFailure::none;
}

FileFailure FakeFileServices::missingFailure(const std::string& path) const {
    const auto parent = entries_.find(parentOf(path));
    const bool directoryThere =
        parent != entries_.end() && parent->second.kind == EntryKind::directory;
    return directoryThere ? FileFailure::fileNotFound : FileFailure::pathNotFound;
}

OpenResult FakeFileServices::open(const std::string& path, AccessMode mode) {
    if (const auto failure = injected({.call = Call::open, .path = path, .mode = mode});
        failure != FileFailure::none) {
        return {.failure = failure};
    }
    const auto at = entryPath(path);
    if (!at) return {.failure = FileFailure::pathNotFound};
    const auto entry = entries_.find(*at);
    if (entry == entries_.end()) return {.failure = missingFailure(*at)};
    if (entry->second.kind != EntryKind::regularFile) return {.failure = FileFailure::other};
    // Numbers only go up, so a closed handle is not mistaken for a newer one.
    const FileHandle handle = nextHandle_++;
    handles_[handle] = {*at, mode};
    return {.handle = handle};
}

FileFailure FakeFileServices::create(const std::string& path) {
    if (const auto failure = injected({.call = Call::create, .path = path});
        failure != FileFailure::none) {
        return failure;
    }
    const auto at = entryPath(path);
    if (!at) return FileFailure::pathNotFound;
    if (entries_.contains(*at)) return FileFailure::other;
    // Only a missing directory stops the creation; fileNotFound is the expected answer for a name
    // that is still free.
    if (const auto failure = missingFailure(*at); failure == FileFailure::pathNotFound) {
        return failure;
    }
    entries_[*at] = {EntryKind::regularFile, {}};
    return FileFailure::none;
}

FileFailure FakeFileServices::close(FileHandle handle) {
    // An unknown handle gives other even when a rule supplied a different failure, because the
    // erase below is checked first.
    const FileFailure failure = injected({.call = Call::close, .handle = handle});
    // A failed close still releases the handle, as on the host.
    if (handles_.erase(handle) == 0) return FileFailure::other;
    return failure;
}

ReadResult FakeFileServices::readAt(FileHandle handle, std::uint64_t position,
                                    std::span<std::uint8_t> buffer) {
    if (const auto failure = injected(
            {.call = Call::readAt, .handle = handle, .position = position, .size = buffer.size()});
        failure != FileFailure::none) {
        return {.failure = failure};
    }
    const auto open = handles_.find(handle);
    if (open == handles_.end() || open->second.mode == AccessMode::writeOnly) {
        return {.failure = FileFailure::other};
    }
    const Entry& file = entries_.at(open->second.path);
    const std::string& bytes = file.contents;
    const std::uint64_t size = bytes.size() + file.zeroBytes;
    // Has to come before the subtraction below, which would wrap around for a position past the
    // end.
    if (position >= size) return {};
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - position));
    // Zeros go in first and the stored bytes over them. With 10 stored bytes, 100 zero bytes,
    // position 5 and a buffer of 20, count is 20: five stored bytes, then 15 zeros.
    std::ranges::fill(buffer.first(count), std::uint8_t{0});
    if (position < bytes.size()) {
        const std::size_t stored =
            std::min(count, bytes.size() - static_cast<std::size_t>(position));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), stored, buffer.begin());
    }
    return {.count = count};
}

ListResult FakeFileServices::listDirectory(const std::string& path) {
    if (const auto failure = injected({.call = Call::listDirectory, .path = path});
        failure != FileFailure::none) {
        return {.failure = failure};
    }
    const auto at = entryPath(path);
    if (!at) return {.failure = FileFailure::pathNotFound};
    const auto directory = entries_.find(*at);
    if (directory == entries_.end()) return {.failure = FileFailure::fileNotFound};
    if (directory->second.kind != EntryKind::directory) {
        return {.failure = FileFailure::pathNotFound};
    }
    ListResult result;
    for (const auto& [entry, _] : entries_) {
        // Comparing the parent keeps deeper entries out. The root has to be excluded by name,
        // since parentOf gives "/" for it as well.
        if (entry != "/" && parentOf(entry) == *at) {
            // Cuts off the directory and its slash: for "/docs/a.hlp" in "/docs" the name starts
            // at 6. The root already ends in the slash, so there it starts at 1.
            result.names.push_back(entry.substr(*at == "/" ? 1 : at->size() + 1));
        }
    }
    return result;
}

KindResult FakeFileServices::kindOf(const std::string& path) {
    if (const auto failure = injected({.call = Call::kindOf, .path = path});
        failure != FileFailure::none) {
        return {.failure = failure};
    }
    const auto at = entryPath(path);
    if (!at) return {};
    const auto entry = entries_.find(*at);
    if (entry == entries_.end()) return {};
    return {.kind = entry->second.kind};
}

}  // namespace tomepeek::test_support
