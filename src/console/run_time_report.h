// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "console/run_time_error.h"

namespace tomepeek {

inline constexpr const char* MODULE_NAME = "TOMEPEEK";

// The report of a run-time error as it is written to standard output: the
// message, the module and the address, between line ends.
std::string runTimeReportText(const RunTimeError& failure);

}  // namespace tomepeek
