// SPDX-License-Identifier: MIT
#pragma once

#include "console/pc_palette.h"
#include "console/screen.h"
#include "terminal/capabilities/terminal_capabilities.h"
#include "terminal/output/frame_output.h"

namespace tomepeek {

// Without colour, reverse video stands in for the light grey background
// (the status line).
constexpr bool reversedWithoutColour(int attribute) {
    return attributeBackground(attribute) == colour::LIGHT_GREY;
}

// The SGR that takes the terminal's rendition from `current` (an attribute,
// or TerminalState's unknown or plain rendition) to `attribute`, in the
// terminal's colour form with the parameters it takes.
void putRendition(FrameOutput& out, const TerminalCapabilities& capabilities, int current,
                  int attribute);

}  // namespace tomepeek
