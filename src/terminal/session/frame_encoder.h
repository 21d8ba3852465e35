// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "console/screen.h"
#include "terminal/capabilities/terminal_capabilities.h"
#include "terminal/output/terminal_state.h"

namespace tomepeek {

// The bytes that show the screen model on one terminal, and what that
// terminal shows as far as they tell.
class FrameEncoder {
  public:
    explicit FrameEncoder(TerminalCapabilities capabilities);

    const TerminalCapabilities& capabilities() const { return capabilities_; }
    TerminalState& state() { return state_; }
    // Whether the start sequence has gone out since the last start over.
    bool started() const { return started_; }

    // What changed since the last frame (everything after a start over),
    // with the start sequence first when it has not gone out yet; the
    // model's changes are acknowledged. When `final` is set the cursor is
    // left at the model's cursor.
    std::string frame(Screen& screen, bool final);
    // The last frame before the terminal is left: the cursor at the model's
    // cursor, a line end where the shell's prompt would land on text, and
    // the end sequence.
    std::string leavingFrame(Screen& screen);
    // The end sequence, made once: giving the terminal back must not allocate.
    const std::string& endBytes() const { return endBytes_; }
    // The end sequence went out: a next frame starts with the start sequence.
    void ended() { started_ = false; }
    // The terminal may have changed behind the program's back: the next
    // frame starts with the start sequence and repaints everything.
    void startOver();
    // Draws in `form` from now on: every cell is painted again, in place.
    void switchColourForm(ColourForm form);
    // The terminal's rendition is not what the last frame left.
    void renditionUnknown() { state_.currentAttribute = TerminalState::UNKNOWN_RENDITION; }
    // The window's size as `fd` tells it; 80x25 when it is no terminal.
    void measure(int fd);

  private:
    TerminalCapabilities capabilities_;
    std::string endBytes_;
    TerminalState state_;
    bool started_ = false;
};

}  // namespace tomepeek
