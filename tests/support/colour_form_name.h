// SPDX-License-Identifier: MIT
#pragma once

#include "terminal/capabilities/terminal_capabilities.h"

namespace tomepeek::test_support {

// A colour form as a failing test of the terminal library names it.
inline const char* nameOf(ColourForm form) {
    switch (form) {
        case ColourForm::none:
            return "no colour";
        case ColourForm::sixteen:
            return "16 colours";
        case ColourForm::indexed:
            return "256 colours";
        case ColourForm::direct:
            return "direct colour";
    }
    return "?";
}

}  // namespace tomepeek::test_support
