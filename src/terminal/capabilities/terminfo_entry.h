// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tomepeek {

// Values by name in one flat table with an open-addressed index on the
// name's hash: an entry's hundred-odd strings cost far less so than as a
// map node each, and neither building nor looking up compares names
// beyond the one that matches.
template <typename Value>
class NamedValues {
  public:
    struct Named {
        std::size_t hash;  // hashOf(name)
        std::string name;
        Value value;
    };

    static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

    NamedValues() = default;
    // Of values under one name, the first counts.
    explicit NamedValues(std::vector<Named> values)
        : values_(std::move(values)), slots_(std::bit_ceil(2 * values_.size() + 1), EMPTY) {
        for (std::size_t index = 0; index < values_.size(); ++index) {
            std::size_t slot = values_[index].hash & mask();
            while (slots_[slot] != EMPTY) slot = (slot + 1) & mask();
            slots_[slot] = index;
        }
    }

    const Value* find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        const std::size_t hash = hashOf(name);
        for (std::size_t slot = hash & mask(); slots_[slot] != EMPTY; slot = (slot + 1) & mask()) {
            const Named& named = values_[slots_[slot]];
            if (named.hash == hash && named.name == name) return &named.value;
        }
        return nullptr;
    }
    bool contains(std::string_view name) const { return find(name) != nullptr; }

  private:
    static constexpr std::size_t EMPTY = std::numeric_limits<std::size_t>::max();

    std::size_t mask() const { return slots_.size() - 1; }

    std::vector<Named> values_;
    std::vector<std::size_t> slots_;  // indexes into values_; at least half EMPTY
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
