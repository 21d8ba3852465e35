// SPDX-License-Identifier: MIT
#include "terminal/capabilities/terminfo_entry.h"

#include <term.h>
#include <unistd.h>

#include <string>

namespace tomepeek {

TerminfoEntry readTerminfoEntry(const char* term, std::span<const std::string_view> stringNames,
                                std::span<const std::string_view> flagNames,
                                std::span<const std::string_view> numberNames,
                                std::span<const TerminfoExpansion> expansions) {
    TerminfoEntry entry;
    int status = 0;
    // With a status pointer the library reports failure instead of printing
    // and exiting.
    if (setupterm(term, STDOUT_FILENO, &status) != 0) {
        entry.status =
            status == 1 ? TerminfoEntry::Status::hardcopy : TerminfoEntry::Status::missing;
        return entry;
    }
    entry.status = TerminfoEntry::Status::found;
    std::string name;
    for (std::string_view wanted : stringNames) {
        name.assign(wanted);
        const char* value = tigetstr(name.c_str());
        // tigetstr marks a name that is no string capability with (char*)-1.
        if (value != nullptr &&
            value != reinterpret_cast<const char*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
            entry.strings.emplace(name, value);
        }
    }
    for (std::string_view wanted : flagNames) {
        name.assign(wanted);
        if (tigetflag(name.c_str()) > 0) entry.flags.emplace(name);
    }
    for (std::string_view wanted : numberNames) {
        name.assign(wanted);
        const int value = tigetnum(name.c_str());
        if (value >= 0) entry.numbers.emplace(name, value);
    }
    for (const TerminfoExpansion& wanted : expansions) {
        name.assign(wanted.capability);
        const char* value = tigetstr(name.c_str());
        if (value == nullptr ||
            value == reinterpret_cast<const char*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
            continue;
        }
        if (const char* result = tiparm(value, wanted.parameter)) {
            entry.expanded.emplace(name + " " + std::to_string(wanted.parameter), result);
        }
    }
    del_curterm(cur_term);
    return entry;
}

}  // namespace tomepeek
