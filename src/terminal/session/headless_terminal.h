// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>

#include "console/screen.h"
#include "terminal/capabilities/terminal_capabilities.h"
#include "terminal/session/frame_encoder.h"
#include "terminal/session/key_input.h"
#include "terminal/session/session_terminal.h"

namespace tomepeek {

// The console without a controlling terminal: keys come from `input` (its
// end acts as Esc) and frames go to `output` (neither owned). Signals keep
// their defaults: there is no terminal to put back before dying of one
// (SessionTerminal::open ignores SIGXFSZ, so that a file-size limit is a
// write's error).
// A frame that cannot be written ends the run (TerminalUnusable).
class HeadlessTerminal final : public SessionTerminal {
  public:
    HeadlessTerminal(int input, int output, TerminalCapabilities capabilities);
    ~HeadlessTerminal() override;

    KeyText pollKey() override;
    void waitForInput(Screen& screen) override;
    void present(Screen& screen) override;
    bool interruptPending() override { return false; }
    // Its keys are a script, not keys typed too early: none is dropped.
    void discardTypeAhead() override {}
    void pause(std::chrono::milliseconds length) override;
    void finish(Screen& screen) override;
    void restore() noexcept override;

  private:
    void send(std::string_view bytes);

    KeyInput keys_;
    FrameEncoder frames_;
    int output_;
    bool written_ = true;  // false once the output refused a write: nothing more goes there
    bool finished_ = false;
};

}  // namespace tomepeek
