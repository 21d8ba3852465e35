// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "console/real.h"
#include "helpfile/file_services.h"

namespace tomepeek {

// present becomes 1 when at least one entry matching name is a regular file,
// else 0. Prints nothing. A search that fails, or that meets an entry it may
// not look at and finds no file, raises a run-time error instead of
// answering 0.
void fileExists(FileServices& services, const std::string& name, Real& present);

}  // namespace tomepeek
