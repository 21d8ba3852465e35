// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "console/key_text.h"

namespace tomepeek {

// A byte sequence a terminal sends for a key, and the key text it stands for.
struct KeySequence {
    std::string bytes;
    KeyText key;
};

}  // namespace tomepeek
