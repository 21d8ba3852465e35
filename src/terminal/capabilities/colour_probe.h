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
// The batch: XTGETTCAP for RGB, Tc and colors; a direct background colour
// set and then read back with DECRQSS, which tells whether the terminal
// kept it; DA1 last. Every terminal that takes the
// others answers DA1, so its reply means that no more answers are coming.
class ColourProbe {
  public:
    enum class Stage {
        settled,  // nothing to ask
        ready,    // to be asked once the first frame is out
        asked,    // asked; DA1's reply not seen yet
        answered  // DA1's reply seen
    };

    ColourProbe() = default;
    // What to ask of the terminal the environment and the capabilities
    // describe (never a headless run: the caller decides that).
    static ColourProbe plan(const TerminalEnvironment& environment,
                            const TerminalCapabilities& capabilities);

    Stage stage() const { return stage_; }
    // The batch; afterwards the terminal's rendition is the probe's.
    std::string questions() const;
    void markAsked();
    // One answer as the key decoder gives it, whole. Returns the colour
    // form to switch to when this answer ends the batch and the answers
    // proved a better form than the current one; the current one otherwise.
    ColourForm take(std::string_view answer);

  private:
    Stage stage_ = Stage::settled;
    ColourForm current_ = ColourForm::sixteen;
    ColourForm proven_ = ColourForm::none;
};

}  // namespace tomepeek
