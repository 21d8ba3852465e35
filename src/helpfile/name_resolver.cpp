#include "helpfile/name_resolver.h"

#include <algorithm>
#include <string_view>

namespace tomepeek {

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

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

std::string joinPath(const std::vector<std::string>& directories) {
    std::string path;
    for (const std::string& directory : directories) path += "/" + directory;
    return path.empty() ? "/" : path;
}

std::string childPath(const std::string& directory, const std::string& entry) {
    return directory == "/" ? "/" + entry : directory + "/" + entry;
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

// The host name of a directory in the middle of the path, or nothing.
std::optional<std::string> findDirectory(FileServices& services, const std::string& parent,
                                         const std::string& asked) {
    const auto entries = services.listDirectory(parent);
    if (!entries) {
        // Searchable but not listable: only the name as typed can be tried.
        if (services.kindOf(childPath(parent, asked)) == EntryKind::directory) return asked;
        return std::nullopt;
    }
    for (const std::string& name : matchingNames(*entries, asked, false)) {
        if (services.kindOf(childPath(parent, name)) == EntryKind::directory) return name;
    }
    return std::nullopt;
}

bool namesDirectoryItself(const std::string& component) {
    return component.empty() || component == "." || component == "..";
}

// ".." stays in the host path for the kernel to take: after a symbolic link
// it leads to the parent of the link's target, which no lexical step knows.
void applyDotComponent(std::vector<std::string>& directories, const std::string& component) {
    if (component == ".." && !directories.empty()) directories.push_back(component);
}

std::optional<std::vector<std::string>> startingDirectories(FileServices& services,
                                                            std::string_view rest) {
    if (!rest.empty() && isSeparator(rest.front())) return std::vector<std::string>{};
    const auto current = services.currentDirectory();
    if (!current || current->empty() || current->front() != '/') return std::nullopt;
    std::vector<std::string> directories;
    for (std::string& part : splitName(std::string_view(*current).substr(1))) {
        if (!part.empty()) directories.push_back(std::move(part));
    }
    return directories;
}

}  // namespace

ResolvedName resolveName(FileServices& services, const std::string& name, bool allowWildcards) {
    ResolvedName resolved;
    // The host has no drives: any drive letter names one that is missing.
    if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':') {
        resolved.driveMissing = true;
        return resolved;
    }
    auto directories = startingDirectories(services, name);
    if (!directories) {
        resolved.driveMissing = true;
        return resolved;
    }

    std::vector<std::string> components = splitName(name);
    const std::string last = components.back();
    components.pop_back();
    for (const std::string& component : components) {
        if (namesDirectoryItself(component)) {
            applyDotComponent(*directories, component);
            continue;
        }
        const auto found = findDirectory(services, joinPath(*directories), component);
        if (!found) {
            resolved.directoryMissing = true;
            return resolved;
        }
        directories->push_back(*found);
    }

    if (namesDirectoryItself(last)) {
        applyDotComponent(*directories, last);
        resolved.fallbackPath = joinPath(*directories);
        resolved.matches.push_back(resolved.fallbackPath);
        return resolved;
    }
    const std::string directory = joinPath(*directories);
    resolved.fallbackPath = childPath(directory, last);
    if (const auto entries = services.listDirectory(directory)) {
        for (const std::string& entry : matchingNames(*entries, last, allowWildcards)) {
            resolved.matches.push_back(childPath(directory, entry));
        }
    } else if (!allowWildcards && services.kindOf(resolved.fallbackPath) != EntryKind::missing) {
        resolved.matches.push_back(resolved.fallbackPath);
    }
    return resolved;
}

}  // namespace tomepeek
