// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "console/screen.h"
#include "terminal/capabilities/terminal_capabilities.h"
#include "terminal/output/terminal_state.h"

namespace tomepeek {

// Bytes that bring the terminal from state to the model, updating state.
// Only what changed since the last frame is sent; file bytes become glyphs
// from one table and never reach the terminal as controls.
// When `final` is set the cursor is left at the model's cursor.
// Nothing is sent to a terminal that is not usable.
std::string renderFrame(const Screen& model, TerminalState& state,
                        const TerminalCapabilities& capabilities, bool final = false);

// The terminal shows the model, but in another colour form than the one
// now chosen: the next frame paints every cell again over what is there
// (clearing first would flash).
void repaintEveryCell(TerminalState& state);

// Sent after the final frame: when the row the cursor stands on in the
// terminal (the model's cursor clipped to the window of `state`) shows text
// from the cursor on, a line end in the default colours, so the shell's
// prompt starts on a row of its own instead of over a record (the PC's
// prompt began with a line end of its own). Empty otherwise.
std::string lineForTheShell(const Screen& model, const TerminalState& state,
                            const TerminalCapabilities& capabilities);

// Sent once before the first frame: cursor hidden, keypad in transmit mode
// so the keys send what terminfo says they send, and autowrap on where the
// terminal's margins let the next row's text follow a full row without a
// move (off elsewhere, so the last cell of the last row never scrolls).
std::string startSequence(const TerminalCapabilities& capabilities);

// Sent at the end, and before a stop: default colours, autowrap on, cursor
// visible, keypad back to local. The screen is not cleared.
std::string endSequence(const TerminalCapabilities& capabilities);

}  // namespace tomepeek
