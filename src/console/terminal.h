// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string_view>

#include "console/key_text.h"
#include "console/screen.h"

namespace tomepeek {

// The platform side of the console: presents the screen model and delivers
// keys. The real backend draws on the controlling terminal; tests use a
// scripted one.
class Terminal {
  public:
    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    virtual ~Terminal() = default;

    // Returns at once: "" when no key waits.
    virtual KeyText pollKey() = 0;
    // Brings the terminal up to date with the model (and acknowledges its
    // changes), then sleeps in the
    // operating system until a key may be ready. Never spins.
    virtual void waitForInput(Screen& screen) = 0;
    // Brings the terminal up to date with the model and acknowledges its
    // changes, after acting on what interruptPending() reports.
    virtual void present(Screen& screen) = 0;
    // Whether something waits that present() must act on before it is
    // due: a termination (present then unwinds, as a termination does at a
    // key wait), a stop or a resize. No system call: cheap enough for long
    // work to ask at every step.
    virtual bool interruptPending() = 0;
    // Drops keys typed ahead.
    virtual void discardTypeAhead() = 0;
    // Sleeps without using the processor.
    virtual void pause(std::chrono::milliseconds length) = 0;

    // Whether standard input / output are the console the screen is drawn on.
    virtual bool standardInputIsConsole() const = 0;
    virtual bool standardOutputIsConsole() const = 0;
    // Raw bytes to standard output when it is not the console.
    virtual void writeStandardOutput(std::string_view bytes) = 0;
};

// The next key: polls, and while none waits, sleeps in waitForInput. The
// terminal blocks in the system, so this turns once per input, never spins.
KeyText awaitKey(Terminal& terminal, Screen& screen);

// For long work between key waits: acts on what interruptPending() reports.
void actOnInterrupts(Terminal& terminal, Screen& screen);

}  // namespace tomepeek
