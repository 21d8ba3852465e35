#include "terminal/session/tty_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "terminal/session/fd_io.h"

namespace tomepeek {

namespace {

bool localeIsUtf8() {
    // Asked of a private locale object: the program's own locale, which
    // case conversion of file names depends on, stays "C".
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return false;
    // Through uselocale, not nl_langinfo_l: linked statically, glibc's
    // nl_langinfo_l answers with the C locale's character set.
    const locale_t before = ::uselocale(user);
    const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    ::uselocale(before);
    ::freelocale(user);
    return utf8;
}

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

}  // namespace

std::unique_ptr<TtyTerminal> TtyTerminal::open() {
    const bool utf8 = localeIsUtf8();
    const TerminalEnvironment environment = TerminalEnvironment::ofProcess();
    TerminalCapabilities caps = loadTerminalCapabilities(environment, utf8);
    UniqueFd device(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!device) {
        // Frames on standard output go to a file or a pipe, not to TERM's terminal.
        if (!caps.usable) caps = fallbackCapabilities(utf8);
        return headless(STDIN_FILENO, STDOUT_FILENO, std::move(caps));
    }
    if (!caps.usable) {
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
        case Foreground::failed:
            throw TerminalUnusable(std::string("tomepeek: cannot wait for the terminal: ") +
                                   std::strerror(errno));
    }
    const std::optional<SavedModes> saved = saveModes(device.get());
    if (!saved) {
        throw TerminalUnusable(std::string("tomepeek: cannot read the terminal's modes: ") +
                               std::strerror(errno));
    }
    const int fd = device.get();
    ColourProbe colourProbe = ColourProbe::plan(environment, caps);
    auto terminal = std::make_unique<TtyTerminal>(Key{}, fd, fd, std::move(caps));
    terminal->colourProbe_ = colourProbe;
    terminal->enterConsole(std::move(device), *saved);
    return terminal;
}

std::unique_ptr<TtyTerminal> TtyTerminal::headless(int input, int output,
                                                   TerminalCapabilities capabilities) {
    auto terminal = std::make_unique<TtyTerminal>(Key{}, input, output, std::move(capabilities));
    // Frames on standard output make it the screen: a run-time report written
    // past the model would be wiped by the next frame.
    terminal->outputIsConsole_ = output == STDOUT_FILENO;
    terminal->state_.lineFeedReturns = lineFeedReturns(output);
    terminal->measure();
    return terminal;
}

TtyTerminal::TtyTerminal(Key, int input, int output, TerminalCapabilities capabilities)
    : capabilities_(std::move(capabilities)),
      decoder_(capabilities_.keys, capabilities_.utf8),
      endBytes_(endSequence(capabilities_)),
      input_(input),
      output_(output) {}

TtyTerminal::~TtyTerminal() {
    restore();
}

void TtyTerminal::enterConsole(UniqueFd device, const SavedModes& saved) {
    console_.emplace();
    console_->device = std::move(device);
    console_->saved = saved;
    console_->relay.emplace();
    console_->crashHandlers.emplace();
    if (!take()) {
        const int failure = errno;
        restore();
        throw TerminalUnusable(std::string("tomepeek: cannot set the terminal's modes: ") +
                               std::strerror(failure));
    }
    inputIsConsole_ = isConsole(STDIN_FILENO, output_);
    outputIsConsole_ = isConsole(STDOUT_FILENO, output_);
}

bool TtyTerminal::take() {
    if (!console_) return false;
    armEmergencyRestore(output_, console_->saved, endBytes_);
    holding_ = true;
    const bool raw = enterRawMode(output_, console_->saved);
    started_ = false;
    state_.contentsKnown = false;
    measure();
    return raw;
}

void TtyTerminal::giveBack(std::string_view bytes) noexcept {
    if (started_ && !outputEnded_) writeOnTheWayOut(output_, bytes, endBytes_);
    started_ = false;
    if (!holding_ || !console_) return;
    holding_ = false;
    disarmEmergencyRestore();
    restoreModes(output_, console_->saved);
}

void TtyTerminal::measure() {
    winsize size{};
    if (::isatty(output_) == 1 && ::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        state_.rows = size.ws_row;
        state_.columns = size.ws_col;
    } else {
        state_.rows = SCREEN_ROWS;
        state_.columns = SCREEN_COLUMNS;
    }
}

SignalRelay* TtyTerminal::relay() {
    return console_ && console_->relay ? &*console_->relay : nullptr;
}

int TtyTerminal::wakeDescriptor() const {
    return console_ && console_->relay ? console_->relay->wakeDescriptor() : -1;
}

void TtyTerminal::throwOnTermination() {
    SignalRelay* signals = relay();
    if (!active_ || signals == nullptr || !signals->terminationPending()) return;
    throw TerminationRequested{signals->take().termination};
}

void TtyTerminal::handleSignals(Screen& screen) {
    SignalRelay* signals = relay();
    if (!active_ || signals == nullptr) return;
    for (PendingSignals pending = signals->take(); pending.any(); pending = signals->take()) {
        if (pending.termination != 0) throw TerminationRequested{pending.termination};
        if (pending.stop) suspend(screen);
        if (pending.stop || pending.resumed) resume();
        if (pending.resized) {
            measure();
            state_.contentsKnown = false;
        }
    }
}

void TtyTerminal::suspend(Screen& screen) {
    awaitLastAnswer();
    if (!away_) {
        // Waits for nothing: a stop is honoured even when the terminal does not read.
        std::string bytes = frameBytes(screen, true);
        bytes += lineForTheShell(screen, state_, capabilities_);
        bytes += endBytes_;
        giveBack(bytes);
    }
    relay()->stopProcess();
}

void TtyTerminal::resume() {
    if (!ownsTerminal(output_)) {
        // Continued in the background: the terminal is another job's now.
        // It gets back what this one changed, and is taken again once this
        // job is in the foreground.
        giveBack(endBytes_);
        away_ = true;
        return;
    }
    // Whoever had the terminal meanwhile may have changed its modes and
    // what it shows.
    away_ = false;
    take();
}

std::string TtyTerminal::frameBytes(Screen& screen, bool final) {
    std::string bytes = renderFrame(screen, state_, capabilities_, final);
    if (!started_) {
        bytes.insert(0, startSequence(capabilities_));
        started_ = true;
    }
    screen.acknowledgeChanges();
    return bytes;
}

bool TtyTerminal::draw(Screen& screen, bool final, std::string_view trailer) {
    if (away_) return true;
    std::string bytes = frameBytes(screen, final);
    bytes += trailer;
    return send(bytes);
}

// False when the rest was dropped for a stop or a termination, which must
// not wait for a terminal that does not read. Other signals wait for the
// frame to go out.
bool TtyTerminal::send(std::string_view bytes) {
    if (outputEnded_ || bytes.empty()) return true;
    SignalRelay* signals = relay();
    std::function<bool()> woken;
    if (signals != nullptr) {
        woken = [signals] {
            signals->clearWake();
            return signals->leavingPending();
        };
    }
    switch (writeAll(output_, bytes, wakeDescriptor(), woken)) {
        case WriteResult::written:
            break;
        case WriteResult::abandoned:
            state_.contentsKnown = false;
            return false;
        case WriteResult::failed:
            outputEnded_ = true;
            break;
    }
    return true;
}

void TtyTerminal::present(Screen& screen) {
    if (!active_) return;
    takeColourAnswers();
    const std::string questions = colourQuestionsOnce();
    // A frame dropped for a stop is drawn again once continued.
    do {
        handleSignals(screen);
    } while (!draw(screen, false, questions));
    if (!questions.empty()) afterColourQuestions();
}

bool TtyTerminal::interruptPending() {
    const SignalRelay* signals = relay();
    return active_ && signals != nullptr && signals->anyPending();
}

void TtyTerminal::waitForInput(Screen& screen) {
    if (!active_) return;
    present(screen);
    // A wake-up taken while a frame waited for the terminal leaves its
    // signal noted but the pipe empty: back to the caller, whose next
    // present acts on it.
    if (interruptPending()) return;
    if (away_) {
        // Input belongs to the foreground job; reading it would stop this one.
        waitReadable(-1, wakeDescriptor(), std::chrono::milliseconds{-1});
        return;
    }
    if (inputEnded_) return;
    std::chrono::milliseconds timeout{-1};
    if (const auto deadline = decoder_.deadline()) {
        const auto left = *deadline - KeyClock::now();
        // Rounded up, so the wake-up never comes before the deadline.
        timeout = std::max(std::chrono::ceil<std::chrono::milliseconds>(left),
                           std::chrono::milliseconds{0});
    }
    if (waitReadable(input_, wakeDescriptor(), timeout).woken) present(screen);
}

void TtyTerminal::readInput() {
    std::array<std::uint8_t, 256> buffer{};
    // Bounded, so a flood of input cannot keep pollKey from returning.
    for (int round = 0; round < 16 && !inputEnded_; ++round) {
        std::size_t count = 0;
        const InputRead result = readAvailable(input_, buffer, count);
        if (result == InputRead::nothing) return;
        if (result == InputRead::ended) {
            inputEnded_ = true;
            return;
        }
        decoder_.feed(std::span(buffer.data(), count), KeyClock::now());
        // A read that did not fill the buffer took all there was: asking
        // again would cost a system call per key for nothing.
        if (count < buffer.size()) return;
    }
}

KeyText TtyTerminal::pollKey() {
    throwOnTermination();
    if (away_) return {};
    readInput();
    if (auto key = decoder_.nextKey(KeyClock::now())) return *key;
    if (!inputEnded_) return {};
    // No more bytes will come: what pends is complete as it stands.
    if (const auto deadline = decoder_.deadline()) {
        if (auto key = decoder_.nextKey(*deadline + std::chrono::seconds{1})) return *key;
    }
    return characterKey(ESC_CODE);
}

void TtyTerminal::discardTypeAhead() {
    // A headless run's keys are a script, not keys typed too early; in the
    // background the input is another job's.
    if (!console_ || away_) return;
    ::tcflush(input_, TCIFLUSH);
    std::array<std::uint8_t, 256> buffer{};
    std::size_t count = 0;
    for (int round = 0; round < 64; ++round) {
        if (readAvailable(input_, buffer, count) != InputRead::data) break;
    }
    decoder_.clear();
}

void TtyTerminal::pause(std::chrono::milliseconds length) {
    const auto until = KeyClock::now() + length;
    SignalRelay* signals = relay();
    for (;;) {
        // A termination is acted on at the next wait.
        if (signals != nullptr && signals->terminationPending()) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - KeyClock::now());
        if (left.count() <= 0) return;
        // Other signals keep their flags for the next present; only the
        // wake-up bytes go, so the pipe does not keep the sleep from sleeping.
        if (waitReadable(-1, wakeDescriptor(), left).woken && signals != nullptr) {
            signals->clearWake();
        }
    }
}

void TtyTerminal::writeStandardOutput(std::string_view bytes) {
    if (stdoutEnded_) return;
    if (writeAll(STDOUT_FILENO, bytes) != WriteResult::written) stdoutEnded_ = true;
}

void TtyTerminal::finish(Screen& screen) {
    if (!active_) return;
    // Where the prompt comes depends on the window's size now, also when a
    // resize has not been seen yet.
    const int rows = state_.rows;
    const int columns = state_.columns;
    measure();
    if (state_.rows != rows || state_.columns != columns) state_.contentsKnown = false;
    // Dropped for a stop or a termination: acted on, then drawn again.
    while (!draw(screen, true, lineForTheShell(screen, state_, capabilities_) + endBytes_)) {
        handleSignals(screen);
    }
    started_ = false;  // the end sequence went out with the frame
    restore();
}

void TtyTerminal::restore() noexcept {
    if (!active_) return;
    active_ = false;
    if (!console_) {
        if (started_) send(endBytes_);
        return;
    }
    awaitLastAnswer();
    giveBack(endBytes_);
    console_->crashHandlers.reset();
    console_->relay.reset();
}

}  // namespace tomepeek
