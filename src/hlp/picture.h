// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.h"

namespace tomepeek::hlp {

// The screen as the VGA text mode drew it, as a PNG image of 720x400.
std::vector<std::uint8_t> screenPicture(const Screen& screen);

}  // namespace tomepeek::hlp
