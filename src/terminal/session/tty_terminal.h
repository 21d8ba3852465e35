// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/program_end.h"
#include "console/screen.h"
#include "terminal/capabilities/colour_probe.h"
#include "terminal/capabilities/terminal_capabilities.h"
#include "terminal/session/emergency_restore.h"
#include "terminal/session/frame_encoder.h"
#include "terminal/session/key_input.h"
#include "terminal/session/session_terminal.h"
#include "terminal/session/signal_relay.h"
#include "terminal/session/tty_modes.h"
#include "terminal/session/unique_fd.h"

namespace tomepeek {

// Who has the controlling terminal, as far as this program is concerned.
enum class Ownership {
    // Raw modes, the emergency restore armed, frames drawn, keys read.
    // Restored on leaving: the end sequence, modes and status flags.
    // Waits on keys and signals.
    owned,
    // Continued in the background: everything was given back. Waits for
    // the foreground stopped by SIGTTOU, as a job started with `&` does, so
    // that `fg` continues it, with or without a SIGCONT of its own.
    away,
    // Given back, and stopped by a stop signal until continued.
    stopped,
    // Hung up, or left behind by the shell that ran it: nothing to restore,
    // nothing to wait for. The run ends with status 1.
    gone,
    // Given back for good (finish, restore): nothing is done any more.
    released,
};

// The console on the controlling terminal: the screen is drawn there and
// keys are read there, whatever standard input and output are. Signals,
// poll events and the results of system calls on the terminal are the
// inputs of its Ownership; each change of it is one function below.
class TtyTerminal final : public SessionTerminal {
  public:
    // Waits (stopped) for the foreground, then takes the terminal. Throws
    // TerminalUnusable when its type cannot place the cursor, when started in
    // the background with SIGTTOU ignored, or when the terminal refuses.
    static std::unique_ptr<TtyTerminal> open(UniqueFd device, TerminalCapabilities capabilities,
                                             ColourProbe colourProbe);
    struct Key {
        explicit Key() = default;
    };
    // Through open() only.
    TtyTerminal(Key, UniqueFd device, const SavedModes& saved, TerminalCapabilities capabilities);
    ~TtyTerminal() override;

    // The event loop (event_loop.cpp): draws the frame, takes the colour
    // answers, acts on stop, continue, resize and termination, then sleeps
    // until a key, a signal or an answer's deadline.
    void waitForInput(Screen& screen) override;
    KeyText pollKey() override;
    void present(Screen& screen) override;
    bool interruptPending() override;
    void discardTypeAhead() override;
    void pause(std::chrono::milliseconds length) override;
    void finish(Screen& screen) override;
    void restore() noexcept override;

    Ownership ownership() const { return ownership_; }

  private:
    // The transitions.
    bool take();                   // -> owned; false (errno set) when the modes were refused
    void leave() noexcept;         // owned -> away
    void suspend(Screen& screen);  // owned | away -> stopped, back once continued
    void resume();                 // stopped | away | owned (continued) -> owned | away
    void awaitForegroundAway();    // away -> owned, or back with a signal to act on
    [[noreturn]] void lose(const std::string& why);  // any -> gone
    void release() noexcept;                         // any -> released

    void giveBack(std::string_view bytes) noexcept;
    SignalRelay& relay();
    bool send(std::string_view bytes);

    // The event loop's steps (event_loop.cpp).
    void awaitKeyOrSignal(Screen& screen);
    bool sendFrame(Screen& screen);
    void handleSignals(Screen& screen);
    void throwOnTermination();
    // Asking the terminal for its colours, in the same loop.
    std::string colourQuestions();
    void afterColourQuestions();
    void takeColourAnswers();
    void awaitLastAnswer() noexcept;

    UniqueFd device_;
    SavedModes saved_;
    FrameEncoder frames_;
    KeyInput keys_;
    ColourProbe colourProbe_;
    std::optional<SignalRelay> relay_;
    std::optional<CrashHandlers> crashHandlers_;
    Ownership ownership_ = Ownership::away;  // until the first take()
};

}  // namespace tomepeek
