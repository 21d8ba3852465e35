// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <stdexcept>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"
#include "terminal/session/signal_relay.h"

namespace tomepeek {

// The terminal cannot be used: it cannot show the screen (no cursor
// addressing), may not be taken, hung up, or the screen cannot be written.
// what() is the message for stderr; the run ends with status 1.
class TerminalUnusable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The console of this process, and main's guard of it: its end (or finish)
// puts back what was changed.
class SessionTerminal : public Terminal {
  public:
    // On the controlling terminal when there is one, headless on the
    // standard streams otherwise. Throws TerminalUnusable when the
    // controlling terminal cannot show the screen or may not be taken, and
    // std::bad_alloc when the locale cannot be read for want of memory.
    static std::unique_ptr<SessionTerminal> open();

    // The last frame (cursor left at the model's cursor), then the terminal
    // as it was found. Nothing is drawn afterwards.
    virtual void finish(Screen& screen) = 0;
    // The terminal as it was found, without a last frame (on termination).
    // Waits for nothing: a terminal that does not read gets what it takes.
    virtual void restore() noexcept = 0;

    bool standardInputIsConsole() const override { return inputIsConsole_; }
    bool standardOutputIsConsole() const override { return outputIsConsole_; }
    void writeStandardOutput(std::string_view bytes) override;

  protected:
    SessionTerminal() = default;
    void setConsoleStreams(bool input, bool output) {
        inputIsConsole_ = input;
        outputIsConsole_ = output;
    }

  private:
    // A reader that went away shows as EPIPE, not as the end of the process.
    IgnoredSignal pipeIgnored_{SIGPIPE};
    bool inputIsConsole_ = false;
    bool outputIsConsole_ = false;
    bool stdoutEnded_ = false;
};

}  // namespace tomepeek
