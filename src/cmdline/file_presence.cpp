// SPDX-License-Identifier: MIT
#include "cmdline/file_presence.h"

#include "console/run_time_error.h"
#include "helpfile/name_resolver.h"

namespace tomepeek {

void fileExists(FileServices& services, const std::string& name, Real& present) {
    const ResolvedName resolved = resolveName(services, name, true);
    present = resolved.file.empty() ? 0 : 1;
    // Something on the way could not be looked at: the file may be there.
    if (present == 0 && resolved.refused) throw RunTimeError(error::PATH_FILE_ACCESS_ERROR);
}

}  // namespace tomepeek
