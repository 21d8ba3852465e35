// SPDX-License-Identifier: MIT
#include "helpfile/name_resolver.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "console/run_time_error.h"
#include "helpfile/hardware_errors.h"
#include "helpfile/name_text.h"

namespace tomepeek {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool equalCaseBlind(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, lowerAscii, lowerAscii);
}

// Plain glob: "*" any run of characters, "?" exactly one; a leading dot is
// not special. Backtracking to the last "*" only bounds the work by the
// product of the two lengths.
bool globCaseBlind(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> splitName(std::string_view name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (isSeparator(c)) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Relative names stay relative: the kernel takes them from the current
// directory itself, which its full path may not reach (too long, or a
// folder above it that may not be searched).
constexpr std::string_view CURRENT_DIRECTORY = ".";

std::string childPath(const std::string& directory, const std::string& entry) {
    if (directory == CURRENT_DIRECTORY) return entry;
    return directory == "/" ? "/" + entry : directory + "/" + entry;
}

// ".." stays in the host path for the kernel to take: after a symbolic link
// it leads to the parent of the link's target, which no lexical step knows.
// In place, so that a run of them costs no more than its length.
void stepUp(std::string& directory) {
    if (directory == CURRENT_DIRECTORY) {
        directory = "..";
    } else if (directory != "/") {
        directory += "/..";
    }
}

// Names in the order they are preferred: the one spelt exactly as asked
// first, then the others in byte order.
void orderByPreference(std::vector<std::string>& names, const std::string& asked) {
    std::ranges::sort(names, [&asked](const std::string& a, const std::string& b) {
        const bool aExact = a == asked;
        const bool bExact = b == asked;
        if (aExact != bExact) return aExact;
        return a < b;
    });
}

std::vector<std::string> matchingNames(const std::vector<std::string>& entries,
                                       const std::string& asked, bool wildcards) {
    std::vector<std::string> names;
    for (const std::string& entry : entries) {
        if (wildcards ? globCaseBlind(asked, entry) : equalCaseBlind(asked, entry)) {
            names.push_back(entry);
        }
    }
    orderByPreference(names, asked);
    return names;
}

bool namesDirectoryItself(const std::string& component) {
    return component.empty() || component == "." || component == "..";
}

bool holdsWildcard(const std::string& component) {
    return component.find_first_of("*?") != std::string::npos;
}

std::string startingDirectory(std::string_view name) {
    if (!name.empty() && isSeparator(name.front())) return "/";
    return std::string(CURRENT_DIRECTORY);
}

// A search that failed says nothing about the name, so it may not end in
// "not there".
[[noreturn]] void raiseSearchFailure(FileFailure failure) {
    switch (failure) {
        case FileFailure::outOfHandles:
            throw RunTimeError(error::TOO_MANY_FILES);
        case FileFailure::outOfMemory:
            throw RunTimeError(error::OUT_OF_STRING_SPACE);
        default:
            raiseIfHardware(failure);
            throw RunTimeError(error::PATH_FILE_ACCESS_ERROR);
    }
}

bool namesNothing(FileFailure failure) {
    return failure == FileFailure::fileNotFound || failure == FileFailure::pathNotFound;
}

// Depth first through every way of spelling the directories, in the order
// of preference, until one ends in a regular file. Each directory read comes
// out of one budget for the whole name, so case-blind matching cannot be
// made to read a tree's every folder.
class NameSearch {
  public:
    NameSearch(FileServices& services, std::vector<std::string> directories, std::string last,
               bool wildcards)
        : services_(services),
          directories_(std::move(directories)),
          last_(std::move(last)),
          wildcards_(wildcards) {}

    ResolvedName run(const std::string& start) {
        descend(start, 0);
        result_.directoryMissing = !reachedLast_;
        return std::move(result_);
    }

  private:
    // True when the search is over. Only components that need a read
    // recurse, so the depth stays within the budget however many dots a
    // name holds.
    bool descend(std::string directory, std::size_t index) {
        for (; index < directories_.size() && namesDirectoryItself(directories_[index]); ++index) {
            if (directories_[index] == "..") stepUp(directory);
        }
        if (index == directories_.size()) return settle(directory);
        for (const std::string& name : candidates(directory, directories_[index])) {
            const std::string path = childPath(directory, name);
            // A file of the same name is passed over.
            if (kindOf(path) == EntryKind::directory && descend(path, index + 1)) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> candidates(const std::string& directory, const std::string& asked) {
        const auto entries = read(directory);
        // Searchable but not listable: only the name as typed can be tried.
        if (!entries) return {asked};
        return matchingNames(*entries, asked, false);
    }

    // The last component in the directory the way has led to.
    bool settle(const std::string& directory) {
        if (namesDirectoryItself(last_)) {
            // No way can end in a file, so the first is as good as any.
            std::string itself = directory;
            if (last_ == "..") stepUp(itself);
            keep({}, {itself}, itself);
            return true;
        }
        const std::string fallback = childPath(directory, last_);
        std::string file;
        std::vector<std::string> present;
        for (const std::string& path : lastMatches(directory, fallback)) {
            const EntryKind kind = kindOf(path);
            if (kind == EntryKind::missing) continue;
            if (kind == EntryKind::regularFile && file.empty()) file = path;
            present.push_back(path);
        }
        const bool endsInFile = !file.empty();
        keep(std::move(file), std::move(present), fallback);
        return endsInFile;
    }

    std::vector<std::string> lastMatches(const std::string& directory,
                                         const std::string& fallback) {
        const auto entries = read(directory);
        if (!entries) {
            if (wildcards_ && holdsWildcard(last_)) return {};
            return {fallback};
        }
        std::vector<std::string> paths;
        for (const std::string& name : matchingNames(*entries, last_, wildcards_)) {
            paths.push_back(childPath(directory, name));
        }
        return paths;
    }

    // The way that ends in a file, or else the first way that reached the
    // last component: what the open falls back on.
    void keep(std::string file, std::vector<std::string> matches, std::string fallback) {
        if (reachedLast_ && file.empty()) return;
        reachedLast_ = true;
        result_.file = std::move(file);
        result_.matches = std::move(matches);
        result_.fallbackPath = std::move(fallback);
    }

    // The entry names, or nothing when the directory may not be listed.
    std::optional<std::vector<std::string>> read(const std::string& directory) {
        if (reads_ == NAME_SEARCH_READS) throw RunTimeError(error::TOO_MANY_FILES);
        ++reads_;
        ListResult listing = services_.listDirectory(directory);
        if (listing.failure == FileFailure::none) return std::move(listing.names);
        if (listing.failure == FileFailure::accessRefused) return std::nullopt;
        if (namesNothing(listing.failure)) return std::vector<std::string>{};
        raiseSearchFailure(listing.failure);
    }

    // An entry that may not be looked at is passed over, but the search
    // then knows less than "not there".
    EntryKind kindOf(const std::string& path) {
        const KindResult result = services_.kindOf(path);
        if (result.failure == FileFailure::none) return result.kind;
        if (result.failure != FileFailure::accessRefused) raiseSearchFailure(result.failure);
        result_.refused = true;
        return EntryKind::missing;
    }

    FileServices& services_;
    const std::vector<std::string> directories_;
    const std::string last_;
    const bool wildcards_;
    int reads_ = 0;
    bool reachedLast_ = false;
    ResolvedName result_;
};

}  // namespace

ResolvedName resolveName(FileServices& services, const std::string& name, bool allowWildcards) {
    ResolvedName resolved;
    // The host has no drives: any drive letter names one that is missing.
    if (startsWithDrive(name)) {
        resolved.driveMissing = true;
        return resolved;
    }
    std::vector<std::string> components = splitName(name);
    std::string last = std::move(components.back());
    components.pop_back();
    return NameSearch(services, std::move(components), std::move(last), allowWildcards)
        .run(startingDirectory(name));
}

}  // namespace tomepeek
