#pragma once

#include <string>

#include "console/real.h"
#include "helpfile/file_services.h"

namespace tomepeek {

// present becomes 1 when at least one entry matching name is a regular file,
// else 0. Prints nothing and never fails.
void fileExists(FileServices& services, const std::string& name, Real& present);

}  // namespace tomepeek
