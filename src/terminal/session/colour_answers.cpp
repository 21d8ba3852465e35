// The console's side of asking the terminal for its colours: the questions
// go out once after the first frame, the answers come in with the keys.
#include <array>
#include <chrono>
#include <cstdint>

#include "terminal/session/fd_io.h"
#include "terminal/session/tty_terminal.h"

namespace tomepeek {

namespace {

// How long the end waits for the answers still on their way, so that none
// lands in the shell. A terminal answers in a round trip; one that does not
// answer costs this once.
constexpr std::chrono::milliseconds LAST_ANSWER_BOUND{150};

}  // namespace

// The questions go out with the first frame, in its write, after it.
std::string TtyTerminal::colourQuestionsOnce() {
    if (colourProbe_.stage() != ColourProbe::Stage::ready || !console_ || away_) return {};
    colourProbe_.markAsked();
    return colourProbe_.questions();
}

void TtyTerminal::afterColourQuestions() {
    // The probe's colour is the terminal's now.
    state_.currentAttribute = TerminalState::UNKNOWN_RENDITION;
}

void TtyTerminal::takeColourAnswers() {
    if (!decoder_.hasAnswers()) return;
    for (const std::string& answer : decoder_.takeAnswers()) {
        const ColourForm form = colourProbe_.take(answer);
        if (form == capabilities_.colourForm) continue;
        capabilities_.colourForm = form;
        repaintEveryCell(state_);
    }
}

void TtyTerminal::awaitLastAnswer() noexcept {
    if (colourProbe_.stage() != ColourProbe::Stage::asked || !console_ || away_ || inputEnded_) {
        return;
    }
    try {
        const auto until = KeyClock::now() + LAST_ANSWER_BOUND;
        for (;;) {
            // Keys typed meanwhile go with the answers: the program is leaving.
            while (decoder_.nextKey(KeyClock::now())) {
            }
            for (const std::string& answer : decoder_.takeAnswers()) colourProbe_.take(answer);
            if (colourProbe_.stage() != ColourProbe::Stage::asked) break;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - KeyClock::now());
            if (left.count() <= 0 || !waitReadable(input_, -1, left).input) break;
            readInput();
            if (inputEnded_) break;
        }
        decoder_.clear();
    } catch (...) {
        // Leaving goes on without the wait.
    }
}

}  // namespace tomepeek
