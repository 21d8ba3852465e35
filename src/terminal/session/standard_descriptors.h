// SPDX-License-Identifier: MIT
#pragma once

namespace tomepeek {

// Opens `nullDevice` on each of descriptors 0, 1 and 2 that is closed (0 for
// reading, 1 and 2 for writing), so that no later open lands on one of them:
// the help file would be written as the screen, or read as keys. Call before
// anything else is opened. False, with errno set, when the device cannot be
// opened.
bool fillClosedStandardDescriptors(const char* nullDevice = "/dev/null");

}  // namespace tomepeek
