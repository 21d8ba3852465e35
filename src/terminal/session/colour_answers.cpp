// SPDX-License-Identifier: MIT
// The console's side of asking the terminal for its colours: each batch of
// questions goes out once with a frame, the answers come in with the keys.
#include <algorithm>
#include <chrono>

#include "terminal/session/fd_io.h"
#include "terminal/session/tty_terminal.h"

namespace tomepeek {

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
