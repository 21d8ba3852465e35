// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace tomepeek {

using TerminfoStrings = std::map<std::string, std::string, std::less<>>;

// The string under `name`, or nullptr.
inline const std::string* findString(const TerminfoStrings& strings, std::string_view name) {
    const auto found = strings.find(name);
    return found != strings.end() ? &found->second : nullptr;
}

// The capabilities asked for of one terminfo entry, copied out of the
// library so nothing else has to see its header (which defines macros such
// as `bell` and `columns`).
struct TerminfoEntry {
    enum class Status { found, missing, hardcopy };
    Status status = Status::missing;
    TerminfoStrings strings;                          // only those present
    std::set<std::string, std::less<>> flags;         // only those set
    std::map<std::string, int, std::less<>> numbers;  // only those present
    // Parameterised strings worked out for one parameter, under the key
    // "name parameter" ("setaf 1").
    TerminfoStrings expanded;
};

struct TerminfoExpansion {
    std::string_view capability;
    int parameter;
};

// Looks `term` up (nullptr: $TERM) quietly: a missing entry is reported in
// the result, never printed.
TerminfoEntry readTerminfoEntry(const char* term, std::span<const std::string_view> stringNames,
                                std::span<const std::string_view> flagNames,
                                std::span<const std::string_view> numberNames,
                                std::span<const TerminfoExpansion> expansions = {});

}  // namespace tomepeek
