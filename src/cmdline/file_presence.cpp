#include "cmdline/file_presence.h"

#include "helpfile/name_resolver.h"

namespace tomepeek {

void fileExists(FileServices& services, const std::string& name, Real& present) {
    present = resolveName(services, name, true).file.empty() ? 0 : 1;
}

}  // namespace tomepeek
