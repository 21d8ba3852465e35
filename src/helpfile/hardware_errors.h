// SPDX-License-Identifier: MIT
#pragma once

#include "helpfile/file_services.h"

namespace tomepeek {

// Raises the run-time error of a failure that the hardware hook turns into
// an error at once (a drive not ready, a medium or device fault); returns on
// any other failure.
void raiseIfHardware(FileFailure failure);

}  // namespace tomepeek
