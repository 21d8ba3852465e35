// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tomepeek {

// Values by name in one flat table, ordered by the name's hash: an entry's
// hundred-odd strings cost far less so than as a node each, and looking one
// up compares numbers rather than names.
template <typename Value>
class NamedValues {
  public:
    struct Named {
        std::size_t hash;
        std::string name;
        Value value;
    };

    static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

    NamedValues() = default;
    // Values gathered in order of hash are taken as they are.
    explicit NamedValues(std::vector<Named> values) : values_(std::move(values)) {
        if (!std::ranges::is_sorted(values_, std::ranges::less{}, &Named::hash)) {
            std::ranges::sort(values_, std::ranges::less{}, &Named::hash);
        }
    }

    const Value* find(std::string_view name) const {
        const std::size_t hash = hashOf(name);
        for (auto it = std::ranges::lower_bound(values_, hash, std::ranges::less{}, &Named::hash);
             it != values_.end() && it->hash == hash; ++it) {
            if (it->name == name) return &it->value;
        }
        return nullptr;
    }
    bool contains(std::string_view name) const { return find(name) != nullptr; }

  private:
    std::vector<Named> values_;
};

// The capabilities asked for of one terminfo entry, copied out of the
// library so nothing else has to see its header (which defines macros such
// as `bell` and `columns`).
struct TerminfoEntry {
    enum class Status { found, missing, hardcopy };
    Status status = Status::missing;
    NamedValues<std::string> strings;                 // only those present
    std::set<std::string, std::less<>> flags;         // only those set
    std::map<std::string, int, std::less<>> numbers;  // only those present
    // Parameterised strings worked out for one parameter, under the key
    // "name parameter" ("setaf 1").
    NamedValues<std::string> expanded;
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
