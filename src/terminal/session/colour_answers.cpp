// SPDX-License-Identifier: MIT
// The console's side of asking the terminal for its colours: the questions
// go out once with the first frame, the answers come in with the keys.
#include <chrono>

#include "terminal/session/fd_io.h"
#include "terminal/session/tty_terminal.h"

namespace tomepeek {

namespace {

// How long the end waits for the answers still on their way, so that none
// lands in the shell. A terminal answers in a round trip; one that does not
// answer costs this once.
constexpr std::chrono::milliseconds LAST_ANSWER_BOUND{150};

}  // namespace

std::string TtyTerminal::colourQuestionsOnce() {
    if (colourProbe_.stage() != ColourProbe::Stage::ready || ownership_ != Ownership::owned) {
        return {};
    }
    colourProbe_.markAsked();
    return colourProbe_.questions();
}

void TtyTerminal::afterColourQuestions() {
    // The probe's colour is the terminal's now.
    frames_.renditionUnknown();
}

void TtyTerminal::takeColourAnswers() {
    if (!keys_.hasAnswers()) return;
    for (const std::string& answer : keys_.takeAnswers()) {
        const ColourForm form = colourProbe_.take(answer);
        if (form != frames_.capabilities().colourForm) frames_.switchColourForm(form);
    }
}

void TtyTerminal::awaitLastAnswer() noexcept {
    if (colourProbe_.stage() != ColourProbe::Stage::asked || ownership_ != Ownership::owned ||
        keys_.ended()) {
        return;
    }
    try {
        const auto until = KeyClock::now() + LAST_ANSWER_BOUND;
        for (;;) {
            // Keys typed meanwhile go with the answers: the program is leaving.
            while (!keys_.next().empty()) {
            }
            for (const std::string& answer : keys_.takeAnswers()) colourProbe_.take(answer);
            if (colourProbe_.stage() != ColourProbe::Stage::asked) break;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - KeyClock::now());
            if (left.count() <= 0 || !waitReadable(keys_.descriptor(), -1, left).input) break;
            keys_.read();
            if (keys_.ended()) break;
        }
        keys_.dropDecoded();
    } catch (...) {
        // Leaving goes on without the wait.
    }
}

}  // namespace tomepeek
