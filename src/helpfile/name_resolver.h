// SPDX-License-Identifier: MIT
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
    bool driveMissing = false;      // a leading "X:" names a drive that does not exist
    bool directoryMissing = false;  // no way through the directories reaches the last part
    std::string file;               // host path of the regular file chosen, or empty
    // Host paths of the entries matching the last part, best first, in the
    // directory of the file chosen, or else of the first way that reached it.
    std::vector<std::string> matches;
    std::string fallbackPath;  // host path to create when nothing matches
    bool refused = false;      // an entry on the way could not be looked at
};

// Directory reads one name's search may make (see resolveName).
inline constexpr int NAME_SEARCH_READS = 64;

// Each component is matched without regard to ASCII letter case. Where
// several directories match, each is tried in turn until one leads to a
// regular file: the one spelt exactly as given first, then the others in
// byte order; the same order picks the file among the last component's
// matches. With allowWildcards, "*" and "?" in the last component match as
// wildcards.
//
// The search of one name reads at most NAME_SEARCH_READS directories in
// all, so a tree of many folders differing only in case cannot hold up the
// start; a name whose search needs more raises "Too many files", never a
// false "not there". So does a listing or a look at an entry that fails
// for want of handles, memory or a working device (each raises its own
// error); only a missing entry, a file where a directory should be, a
// name too long or a link loop say that nothing is there.
//
// Details of the host's side:
// - A relative name starts from the current directory and its host paths
//   stay relative: the kernel reaches files from there that the directory's
//   full path may not (too long, or under a folder that may not be searched).
// - "." is dropped; ".." is left in the host path for the kernel, so after
//   a symbolic link it names the parent of the link's target.
// - A directory in the middle must be a directory: a file of the same name
//   is passed over. Where a directory may not be listed, only the name as
//   typed is tried, and a wildcard pattern matches nothing.
// - Wildcards are plain globs: "*" any run of characters (also none), "?"
//   exactly one; a leading dot is not special. Elsewhere they are ordinary.
// - matches holds entries of every kind. A name ending in a separator, "."
//   or ".." matches the directory itself.
// - fallbackPath ends in the last component exactly as given, so a created
//   file gets the name the user typed (in capitals, as names arrive).
ResolvedName resolveName(FileServices& services, const std::string& name, bool allowWildcards);

}  // namespace tomepeek
