// SPDX-License-Identifier: MIT
#include "terminal/session/tty_terminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "terminal/session/fd_io.h"

namespace tomepeek {

namespace {

// $TERM as it may be shown in a message: no control bytes reach the terminal.
std::string printableTerm() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) return "(unset)";
    std::string shown;
    for (const char* c = term; *c != '\0' && shown.size() < 64; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        shown += (byte >= 0x20 && byte < 0x7F) ? *c : '?';
    }
    return shown;
}

// fstat of an open /dev/tty names /dev/tty itself, not the terminal behind
// it; a terminal that belongs to this process's session is the controlling one.
bool isConsole(int fd, int device) {
    if (::isatty(fd) != 1) return false;
    if (::tcgetsid(fd) == ::getsid(0)) return true;
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::fstat(device, &b) == 0 && a.st_rdev == b.st_rdev;
}

std::string systemReason() {
    return std::strerror(errno);
}

}  // namespace

std::unique_ptr<TtyTerminal> TtyTerminal::open(UniqueFd device, TerminalCapabilities capabilities,
                                               ColourProbe colourProbe) {
    if (!capabilities.usable) {
        throw TerminalUnusable("tomepeek: the terminal (TERM=" + printableTerm() +
                               ") cannot place the cursor; set TERM to your terminal's type");
    }
    // Before the handlers are in: a job stopped with them in place would not
    // end on a termination signal.
    switch (awaitForeground(device.get())) {
        case Foreground::owned:
            break;
        case Foreground::notStopped:
            throw TerminalUnusable(
                "tomepeek: not the terminal's foreground job, and SIGTTOU does not stop it; "
                "run tomepeek in the foreground");
        case Foreground::interrupted:
        case Foreground::failed:
            throw TerminalUnusable("tomepeek: cannot wait for the terminal: " + systemReason());
    }
    const std::optional<SavedModes> saved = saveModes(device.get());
    if (!saved) {
        throw TerminalUnusable("tomepeek: cannot read the terminal's modes: " + systemReason());
    }
    auto terminal =
        std::make_unique<TtyTerminal>(Key{}, std::move(device), *saved, std::move(capabilities));
    terminal->colourProbe_ = colourProbe;
    if (!terminal->take()) {
        const std::string reason = systemReason();
        terminal->release();
        throw TerminalUnusable("tomepeek: cannot set the terminal's modes: " + reason);
    }
    return terminal;
}

TtyTerminal::TtyTerminal(Key, UniqueFd device, const SavedModes& saved,
                         TerminalCapabilities capabilities)
    : device_(std::move(device)),
      saved_(saved),
      frames_(std::move(capabilities)),
      keys_(device_.get(), frames_.capabilities().keys, frames_.capabilities().utf8) {
    relay_.emplace();
    crashHandlers_.emplace();
    setConsoleStreams(isConsole(STDIN_FILENO, device_.get()),
                      isConsole(STDOUT_FILENO, device_.get()));
}

TtyTerminal::~TtyTerminal() {
    release();
}

// Whoever had the terminal meanwhile may have changed its modes and what
// it shows: everything is set and drawn afresh.
bool TtyTerminal::take() {
    armEmergencyRestore(device_.get(), saved_, frames_.endBytes());
    ownership_ = Ownership::owned;
    const bool raw = enterRawMode(device_.get(), saved_);
    const int failure = errno;
    frames_.startOver();
    frames_.measure(device_.get());
    errno = failure;
    return raw;
}

void TtyTerminal::giveBack(std::string_view bytes) noexcept {
    if (frames_.started()) writeOnTheWayOut(device_.get(), bytes, frames_.endBytes());
    frames_.ended();
    disarmEmergencyRestore();
    restoreModes(device_.get(), saved_);
}

// Continued in the background: the terminal is another job's now. It gets
// back what this one changed.
void TtyTerminal::leave() noexcept {
    if (ownership_ == Ownership::owned) giveBack(frames_.endBytes());
    ownership_ = Ownership::away;
}

void TtyTerminal::suspend(Screen& screen) {
    if (ownership_ == Ownership::owned) {
        awaitLastAnswer();
        throwOnTermination();
        // The cursor where Esc leaves it, so the shell's words land below
        // the page; the continue draws everything again anyway.
        const int row = screen.cursorRow();
        const int column = screen.cursorColumn();
        screen.moveCursor(WINDOW_ROWS, 1);
        const std::string bytes = frames_.leavingFrame(screen);
        screen.moveCursor(row, column);
        // Waits for nothing: a stop is honoured even when the terminal does not read.
        giveBack(bytes);
    }
    ownership_ = Ownership::stopped;
    relay().stopProcess();
    resume();
}

void TtyTerminal::resume() {
    switch (foregroundOf(device_.get())) {
        case Foreground::owned:
            if (!take()) lose(systemReason());
            return;
        case Foreground::notStopped:
            leave();
            return;
        case Foreground::interrupted:
        case Foreground::failed:
            // EIO or ENOTTY: hung up, or no longer this session's terminal.
            lose(systemReason());
    }
}

void TtyTerminal::awaitForegroundAway() {
    // The wait ends with the continue that comes with `fg`, with a
    // termination sent with its continue (`kill %1`), or with an error when
    // the shell has gone and nobody could continue it.
    const SignalRelay::InterruptingCalls interrupting(relay());
    if (relay().anyPending()) return;
    switch (awaitForegroundOnce(device_.get())) {
        case Foreground::owned:
            if (!take()) lose(systemReason());
            return;
        case Foreground::interrupted:
            return;
        case Foreground::notStopped:
            // SIGTTOU ignored or blocked: only a signal can tell.
            waitReadable(-1, relay().wakeDescriptor(), std::chrono::milliseconds{-1});
            return;
        case Foreground::failed:
            lose(systemReason());
    }
}

void TtyTerminal::lose(const std::string& why) {
    // A termination that came with the hang-up (SIGHUP at its default) is
    // how the run ends.
    throwOnTermination();
    // Where only the session's tie to it broke, the terminal is still there.
    if (ownership_ == Ownership::owned) giveBack(frames_.endBytes());
    ownership_ = Ownership::gone;
    throw TerminalUnusable("tomepeek: the terminal cannot be used any more: " + why);
}

void TtyTerminal::release() noexcept {
    if (ownership_ == Ownership::released) return;
    awaitLastAnswer();
    if (ownership_ == Ownership::owned) giveBack(frames_.endBytes());
    ownership_ = Ownership::released;
    crashHandlers_.reset();
    relay_.reset();
}

// Present until release(), and asked for only before it.
SignalRelay& TtyTerminal::relay() {
    if (!relay_) throw std::logic_error("the terminal's signals asked for after its release");
    return *relay_;
}

// False when the rest was dropped for a stop or a termination, which must
// not wait for a terminal that does not read. Other signals wait for the
// frame to go out.
bool TtyTerminal::send(std::string_view bytes) {
    if (bytes.empty()) return true;
    SignalRelay& signals = relay();
    const auto woken = [&signals] {
        signals.clearWake();
        return signals.leavingPending();
    };
    switch (writeAll(device_.get(), bytes, signals.wakeDescriptor(), woken)) {
        case WriteResult::written:
            return true;
        case WriteResult::abandoned:
            frames_.state().contentsKnown = false;
            return false;
        case WriteResult::failed:
            lose(systemReason());
    }
    return true;
}

KeyText TtyTerminal::pollKey() {
    throwOnTermination();
    // In the background the input is another job's: reading it would stop this one.
    if (ownership_ != Ownership::owned) return {};
    keys_.read();
    if (KeyText key = keys_.next(); !key.empty()) return key;
    // Raw input ends only when the terminal hangs up.
    if (keys_.ended()) lose("its input ended");
    return {};
}

void TtyTerminal::discardTypeAhead() {
    if (ownership_ == Ownership::owned) keys_.discard();
}

void TtyTerminal::pause(std::chrono::milliseconds length) {
    if (!relay_) return;
    const auto until = KeyClock::now() + length;
    for (;;) {
        // A termination is acted on at the next wait.
        if (relay().terminationPending()) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - KeyClock::now());
        if (left.count() <= 0) return;
        // Other signals keep their flags for the next present; only the
        // wake-up bytes go, so the pipe does not keep the sleep from sleeping.
        if (waitReadable(-1, relay().wakeDescriptor(), left).woken) relay().clearWake();
    }
}

void TtyTerminal::finish(Screen& screen) {
    if (ownership_ == Ownership::released || ownership_ == Ownership::gone) return;
    // Where the prompt comes depends on the window's size now, also when a
    // resize has not been seen yet.
    TerminalState& state = frames_.state();
    const int rows = state.rows;
    const int columns = state.columns;
    frames_.measure(device_.get());
    if (state.rows != rows || state.columns != columns) state.contentsKnown = false;
    // Dropped for a stop or a termination: acted on, then drawn again.
    while (ownership_ == Ownership::owned && !send(frames_.leavingFrame(screen))) {
        handleSignals(screen);
    }
    frames_.ended();  // the end sequence went out with the frame
    awaitLastAnswer();
    // A termination during that wait ends the run as at any other moment.
    throwOnTermination();
    release();
}

void TtyTerminal::restore() noexcept {
    release();
}

}  // namespace tomepeek
