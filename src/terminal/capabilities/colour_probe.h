// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "terminal/capabilities/terminal_capabilities.h"

namespace tomepeek {

// Asking the terminal itself what colours it shows, where TERM, its entry
// and COLORTERM leave direct colour open. Pure: it makes the questions and
// reads the answers; the tty layer sends and reads.
//
// Two batches, one round trip apart. First DA1 alone, which every
// VT100-class terminal answers: one that does not (or whose answer never
// comes) would show a control string as text, and is asked nothing more.
// Once DA1's reply is in, XTGETTCAP for RGB, Tc and colors; a direct
// background colour set and then read back with DECRQSS, which tells
// whether the terminal kept it; DA1 again last, whose reply means that no
// more answers are coming.
class ColourProbe {
  public:
    enum class Stage {
        settled,          // nothing to ask
        ready,            // DA1 to be asked once the first frame is out
        askedAttributes,  // DA1 asked alone; its reply not seen yet
        coloursReady,     // DA1 answered: the colour questions to be asked
        askedColours,     // the colour questions asked; DA1's reply not seen yet
        answered          // DA1's reply to the colour questions seen
    };

    ColourProbe() = default;
    // What to ask of the terminal the environment and the capabilities
    // describe (never a headless run: the caller decides that).
    static ColourProbe plan(const TerminalEnvironment& environment,
                            const TerminalCapabilities& capabilities);

    Stage stage() const { return stage_; }
    // A batch waits to be asked.
    bool hasQuestions() const { return stage_ == Stage::ready || stage_ == Stage::coloursReady; }
    // A batch was asked and DA1's reply to it has not been seen.
    bool awaitsAnswers() const {
        return stage_ == Stage::askedAttributes || stage_ == Stage::askedColours;
    }
    // The batch waiting to be asked ("" for none); after the colour
    // questions the terminal's rendition is the probe's.
    std::string questions() const;
    void markAsked();
    // One answer as the key decoder gives it, whole. Returns the colour
    // form to switch to when this answer ends the colour questions and the
    // answers proved a better form than the current one; the current one
    // otherwise.
    ColourForm take(std::string_view answer);

  private:
    Stage stage_ = Stage::settled;
    ColourForm current_ = ColourForm::sixteen;
    ColourForm proven_ = ColourForm::none;
};

}  // namespace tomepeek
