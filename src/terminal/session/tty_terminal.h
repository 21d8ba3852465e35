#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/program_end.h"
#include "console/terminal.h"
#include "terminal/capabilities/colour_probe.h"
#include "terminal/capabilities/terminal_capabilities.h"
#include "terminal/keys/key_decoder.h"
#include "terminal/output/renderer.h"
#include "terminal/session/emergency_restore.h"
#include "terminal/session/signal_relay.h"
#include "terminal/session/tty_modes.h"
#include "terminal/session/unique_fd.h"

namespace tomepeek {

// The terminal cannot show the screen (no cursor addressing). Thrown before
// anything about the terminal was changed; what() is the message for stderr.
class TerminalUnusable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The console on the controlling terminal: the screen is drawn there and
// keys are read there, whatever standard input and output are. Without a
// controlling terminal it runs headless: keys come from standard input (its
// end acts as Esc) and frames go to standard output.
//
// The terminal is taken only in the foreground: open() waits for that, and
// a job continued in the background gives the terminal back until it is in
// the foreground again.
//
// The object is main's guard of the terminal: its end (or finish) puts back
// the modes, status flags and cursor found at start.
class TtyTerminal final : public Terminal {
  public:
    // Throws TerminalUnusable when the controlling terminal's type cannot
    // place the cursor, or when started in the background with SIGTTOU
    // ignored.
    static std::unique_ptr<TtyTerminal> open();
    // Headless on the given descriptors (not owned): keys from `input`,
    // frames to `output`. Standard output stays descriptor 1.
    static std::unique_ptr<TtyTerminal> headless(int input, int output,
                                                 TerminalCapabilities capabilities);
    struct Key {
        explicit Key() = default;
    };
    // Through open() or headless() only.
    TtyTerminal(Key, int input, int output, TerminalCapabilities capabilities);
    ~TtyTerminal() override;

    KeyText pollKey() override;
    void waitForInput(Screen& screen) override;
    void present(Screen& screen) override;
    bool interruptPending() override;
    void discardTypeAhead() override;
    void pause(std::chrono::milliseconds length) override;
    bool standardInputIsConsole() const override { return inputIsConsole_; }
    bool standardOutputIsConsole() const override { return outputIsConsole_; }
    void writeStandardOutput(std::string_view bytes) override;

    // The last frame (cursor left at the model's cursor), then the terminal
    // as it was found. Nothing is drawn afterwards.
    void finish(Screen& screen);
    // The terminal as it was found, without a last frame (on termination).
    // Waits for nothing: a terminal that does not read gets what it takes.
    void restore() noexcept;

  private:
    struct Console {
        UniqueFd device;
        SavedModes saved;
        std::optional<SignalRelay> relay;
        std::optional<CrashHandlers> crashHandlers;
    };

    void enterConsole(UniqueFd device, const SavedModes& saved);
    bool take();
    void giveBack(std::string_view bytes) noexcept;
    void measure();
    void handleSignals(Screen& screen);
    void throwOnTermination();
    void suspend(Screen& screen);
    void resume();
    std::string frameBytes(Screen& screen, bool final);
    bool draw(Screen& screen, bool final, std::string_view trailer = {});
    bool send(std::string_view bytes);
    SignalRelay* relay();
    int wakeDescriptor() const;
    void readInput();

    // Asking the terminal for its colours (colour_answers.cpp).
    std::string colourQuestionsOnce();
    void afterColourQuestions();
    void takeColourAnswers();
    void awaitLastAnswer() noexcept;

    TerminalCapabilities capabilities_;
    KeyDecoder decoder_;
    ColourProbe colourProbe_;
    std::string endBytes_;  // made once: restore must not allocate
    TerminalState state_;
    std::optional<Console> console_;
    IgnoredSignal pipeIgnored_{SIGPIPE};
    int input_;
    int output_;
    bool inputEnded_ = false;
    bool outputEnded_ = false;
    bool stdoutEnded_ = false;
    bool started_ = false;  // the start sequence has gone out
    bool holding_ = false;  // the modes are ours and the emergency restore is armed
    bool away_ = false;     // continued in the background: the terminal is left alone
    bool active_ = true;    // false once the terminal was put back
    bool inputIsConsole_ = false;
    bool outputIsConsole_ = false;
};

}  // namespace tomepeek
