// SPDX-License-Identifier: MIT
#include "terminal/session/frame_encoder.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

#include "terminal/output/renderer.h"

namespace tomepeek {

// Turns the screen model into bytes for one terminal, carrying what that terminal shows from one
// frame to the next. Each frame is rendered against this state, gets the start sequence in front
// if it is still due, and then acknowledges the model's changes.
FrameEncoder::FrameEncoder(TerminalCapabilities capabilities)
    : capabilities_(std::move(capabilities)), endBytes_(endSequence(capabilities_)) {}

std::string FrameEncoder::frame(Screen& screen, bool final) {
    std::string bytes = renderFrame(screen, state_, capabilities_, final);
    if (!started_) {
        bytes.insert(0, startSequence(capabilities_));
        started_ = true;
    }
    screen.acknowledgeChanges();
    return bytes;
}

std::string FrameEncoder::leavingFrame(Screen& screen) {
    std::string bytes = frame(screen, true);
    // This has to follow the frame, which brings the state up to the final cursor.
    bytes += lineForTheShell(screen, state_, capabilities_);
    bytes += endBytes_;
    return bytes;
}

void FrameEncoder::startOver() {
    started_ = false;
    state_.contentsKnown = false;
}

void FrameEncoder::switchColourForm(ColourForm form) {
    capabilities_.colourForm = form;
    repaintEveryCell(state_);
}

void FrameEncoder::measure(int fd) {
    winsize size{};
    // A terminal that reports zero rows or columns gets the fallback size too.
    if (::isatty(fd) == 1 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
        state_.rows = size.ws_row;
        state_.columns = size.ws_col;
    } else {
        state_.rows = SCREEN_ROWS;
        state_.columns = SCREEN_COLUMNS;
    }
}

}  // namespace tomepeek
