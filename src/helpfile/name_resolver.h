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
    bool driveMissing = false;         // a leading "X:" names a drive that does not exist
    bool directoryMissing = false;     // a directory of the path is not there
    std::vector<std::string> matches;  // host paths of matching entries, best first
    std::string fallbackPath;          // host path to create when nothing matches
};

// Each component is matched without regard to ASCII letter case, an exact
// match preferred, otherwise the first match in byte order. With
// allowWildcards, "*" and "?" in the last component match as wildcards.
//
// Details of the host's side:
// - A relative name starts from currentDirectory(); when that cannot be had
//   the result is driveMissing, as for a drive letter (the host has none).
// - "." is dropped; ".." is left in the host path for the kernel, so after
//   a symbolic link it names the parent of the link's target.
// - A directory in the middle must be a directory: a file of the same name
//   is passed over. Where a directory cannot be listed, only the name as
//   typed is tried.
// - Wildcards are plain globs: "*" any run of characters (also none), "?"
//   exactly one; a leading dot is not special. Elsewhere they are ordinary.
// - matches holds entries of every kind; callers pick what they accept. A
//   name ending in a separator, "." or ".." matches the directory itself.
// - fallbackPath ends in the last component exactly as given, so a created
//   file gets the name the user typed (in capitals, as names arrive).
ResolvedName resolveName(FileServices& services, const std::string& name, bool allowWildcards);

}  // namespace tomepeek
