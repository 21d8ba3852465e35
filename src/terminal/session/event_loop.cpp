// SPDX-License-Identifier: MIT
// The terminal's event loop. Every wait for a key passes through
// waitForInput: there the frame is drawn, the terminal's colour answers are
// taken, stop, continue and resize are acted on, a termination is raised,
// and only then does the program sleep until a key, a signal or the end of
// an answer's wait. A key read by pollKey came through here.
#include <algorithm>
#include <chrono>

#include "terminal/session/fd_io.h"
#include "terminal/session/tty_terminal.h"

namespace tomepeek {

void TtyTerminal::waitForInput(Screen& screen) {
    present(screen);
    // A wake-up taken while a frame waited for the terminal leaves its
    // signal noted but the pipe empty: back to the caller, whose next
    // present acts on it.
    if (interruptPending()) return;
    if (ownership_ == Ownership::away) {
        awaitForegroundAway();
        // `fg` of a job that is running sends no SIGCONT: nothing else
        // would draw the page before the key wait.
        present(screen);
        if (interruptPending()) return;
    }
    if (ownership_ == Ownership::owned) awaitKeyOrSignal(screen);
}

void TtyTerminal::awaitKeyOrSignal(Screen& screen) {
    if (waitReadable(keys_.descriptor(), relay().wakeDescriptor(), keys_.timeout()).woken) {
        present(screen);
    }
}

void TtyTerminal::present(Screen& screen) {
    takeColourAnswers();
    // A frame dropped for a stop is drawn again once continued.
    do {
        handleSignals(screen);
    } while (ownership_ == Ownership::owned && !sendFrame(screen));
}

// A batch of colour questions goes once, in a frame's write, after it: the
// first with the first frame, the second with the frame after its reply.
bool TtyTerminal::sendFrame(Screen& screen) {
    std::string bytes = frames_.frame(screen, false);
    const std::string questions = colourQuestions();
    bytes += questions;
    const bool sent = send(bytes);
    if (!questions.empty()) afterColourQuestions();
    return sent;
}

void TtyTerminal::handleSignals(Screen& screen) {
    if (!relay_) return;
    for (PendingSignals pending = relay().take(); pending.any(); pending = relay().take()) {
        if (pending.termination != 0) throw TerminationRequested{pending.termination};
        if (pending.stop) {
            suspend(screen);
        } else if (pending.resumed) {
            resume();
        }
        if (pending.resized) {
            frames_.measure(device_.get());
            frames_.state().contentsKnown = false;
        }
    }
}

void TtyTerminal::throwOnTermination() {
    if (!relay_ || !relay_->terminationPending()) return;
    throw TerminationRequested{relay().take().termination};
}

bool TtyTerminal::interruptPending() {
    return relay_ && relay_->anyPending();
}

// The colour questions go out with the frames; their answers come in with
// the keys.

std::string TtyTerminal::colourQuestions() {
    if (!colourProbe_.hasQuestions() || ownership_ != Ownership::owned) return {};
    std::string questions = colourProbe_.questions();
    colourProbe_.markAsked();
    return questions;
}

void TtyTerminal::afterColourQuestions() {
    keys_.awaitAnswers();
    // The probe's colour is the terminal's now.
    if (colourProbe_.stage() == ColourProbe::Stage::askedColours) frames_.renditionUnknown();
}

void TtyTerminal::takeColourAnswers() {
    if (!keys_.hasAnswers()) return;
    for (const std::string& answer : keys_.takeAnswers()) {
        const ColourForm form = colourProbe_.take(answer);
        if (form != frames_.capabilities().colourForm) frames_.switchColourForm(form);
    }
}

// Waits while answers are still awaited (KeyDecoder::awaitAnswers), so that
// none lands in the shell: a terminal that never answered, asked long ago,
// costs nothing. Never longer than the bound from now either, however a
// terminal keeps answering. A termination ends the wait; the caller acts on it.
void TtyTerminal::awaitLastAnswer() noexcept {
    if (!colourProbe_.awaitsAnswers() || ownership_ != Ownership::owned || keys_.ended() ||
        !relay_) {
        return;
    }
    try {
        const auto latest = KeyClock::now() + KeyDecoder::ANSWER_BOUND;
        for (;;) {
            // Keys typed meanwhile go with the answers: the program is leaving.
            while (!keys_.next().empty()) {
            }
            for (const std::string& answer : keys_.takeAnswers()) colourProbe_.take(answer);
            const auto until = keys_.answersAwaitedUntil();
            if (!colourProbe_.awaitsAnswers() || !until || relay_->terminationPending()) break;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                std::min(*until, latest) - KeyClock::now());
            if (left.count() <= 0) break;
            // Other signals keep their flags for whoever acts on them.
            if (waitReadable(keys_.descriptor(), relay_->wakeDescriptor(), left).woken) {
                relay_->clearWake();
            }
            keys_.read();
            if (keys_.ended()) break;
        }
    } catch (...) {
        // Leaving goes on without the wait.
    }
    keys_.stopAwaitingAnswers();
    keys_.dropDecoded();
}

}  // namespace tomepeek
