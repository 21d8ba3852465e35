// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "console/real.h"

namespace tomepeek {

// The written form of a real: a blank or "-", at most 7 significant digits
// (plain or in E form), a trailing blank.
std::string numberText(Real value);

}  // namespace tomepeek
