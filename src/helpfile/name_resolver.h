#pragma once

#include <optional>
#include <string>
#include <vector>

#include "helpfile/file_services.h"

namespace tomepeek {

// How a program-side file name (capitals, "\" or "/" separators, maybe a
// drive) becomes host paths. One resolver serves the presence test and the
// open, so the two always agree.
struct ResolvedName {
    bool driveMissing = false;          // a leading "X:" names a drive that does not exist
    bool directoryMissing = false;      // a directory of the path is not there
    std::vector<std::string> matches;   // host paths of matching entries, best first
    std::string fallbackPath;           // host path to create when nothing matches
};

// Each component is matched without regard to ASCII letter case, an exact
// match preferred, otherwise the first match in byte order. With
// allowWildcards, "*" and "?" in the last component match as wildcards.
ResolvedName resolveName(FileServices& services, const std::string& name, bool allowWildcards);

}  // namespace tomepeek
