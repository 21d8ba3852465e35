#include "support/fake_file_services.h"

#include <algorithm>
#include <stdexcept>

namespace tomepeek::test_support {

namespace {

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string normalised(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

FakeFileServices::FakeFileServices() {
    entries_["/"] = {EntryKind::directory, {}};
}

void FakeFileServices::addEntry(const std::string& path, Entry entry) {
    const std::string at = normalised(path);
    if (at.empty() || at.front() != '/') throw std::invalid_argument("fake paths are absolute");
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
    log_.push_back(record);
    for (FailureRule& rule : rules_) {
        if (rule.call != record.call || rule.remaining == 0) continue;
        if (rule.mode && rule.mode != record.mode) continue;
        if (rule.path && *rule.path != record.path) continue;
        if (rule.remaining > 0) --rule.remaining;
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
    const auto entry = entries_.find(path);
    if (entry == entries_.end()) return {.failure = missingFailure(path)};
    if (entry->second.kind != EntryKind::regularFile) return {.failure = FileFailure::other};
    const FileHandle handle = nextHandle_++;
    handles_[handle] = {path, mode};
    return {.handle = handle};
}

FileFailure FakeFileServices::create(const std::string& path) {
    if (const auto failure = injected({.call = Call::create, .path = path});
        failure != FileFailure::none) {
        return failure;
    }
    if (entries_.contains(path)) return FileFailure::other;
    if (const auto failure = missingFailure(path); failure == FileFailure::pathNotFound) {
        return failure;
    }
    entries_[path] = {EntryKind::regularFile, {}};
    return FileFailure::none;
}

FileFailure FakeFileServices::close(FileHandle handle) {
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
    if (position >= size) return {};
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - position));
    std::ranges::fill(buffer.first(count), std::uint8_t{0});
    if (position < bytes.size()) {
        const std::size_t stored =
            std::min(count, bytes.size() - static_cast<std::size_t>(position));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), stored, buffer.begin());
    }
    return {.count = count};
}

std::optional<std::string> FakeFileServices::currentDirectory() {
    if (injected({.call = Call::currentDirectory}) != FileFailure::none) return std::nullopt;
    return current_;
}

std::optional<std::vector<std::string>> FakeFileServices::listDirectory(const std::string& path) {
    if (injected({.call = Call::listDirectory, .path = path}) != FileFailure::none) {
        return std::nullopt;
    }
    const auto directory = entries_.find(path);
    if (directory == entries_.end() || directory->second.kind != EntryKind::directory) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& [entryPath, entry] : entries_) {
        if (entryPath != "/" && parentOf(entryPath) == path) {
            names.push_back(entryPath.substr(path == "/" ? 1 : path.size() + 1));
        }
    }
    return names;
}

EntryKind FakeFileServices::kindOf(const std::string& path) {
    if (injected({.call = Call::kindOf, .path = path}) != FileFailure::none) {
        return EntryKind::missing;
    }
    const auto entry = entries_.find(path);
    return entry == entries_.end() ? EntryKind::missing : entry->second.kind;
}

}  // namespace tomepeek::test_support
