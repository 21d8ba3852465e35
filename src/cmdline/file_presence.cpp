#include "cmdline/file_presence.h"

#include "console/run_time_error.h"
#include "helpfile/name_resolver.h"

namespace tomepeek {

void fileExists(FileServices& services, const std::string& name, Real& present) {
    present = 0;
    ResolvedName resolved;
    try {
        resolved = resolveName(services, name, true);
    } catch (const RunTimeError&) {
        // A name the resolver refuses is simply not there.
        return;
    }
    if (resolved.driveMissing || resolved.directoryMissing) return;
    for (const std::string& path : resolved.matches) {
        if (services.kindOf(path) == EntryKind::regularFile) {
            present = 1;
            return;
        }
    }
}

}  // namespace tomepeek
