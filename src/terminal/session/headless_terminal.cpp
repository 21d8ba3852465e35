// SPDX-License-Identifier: MIT
#include "terminal/session/headless_terminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "terminal/session/fd_io.h"
#include "terminal/session/tty_modes.h"

namespace tomepeek {

HeadlessTerminal::HeadlessTerminal(int input, int output, TerminalCapabilities capabilities)
    // The frames have no use for the key sequences: they move to the keys.
    : keys_(input, std::move(capabilities.keys), capabilities.utf8),
      frames_(std::move(capabilities)),
      output_(output) {
    // Frames on standard output make it the screen: a run-time report written
    // past the model would be wiped by the next frame.
    setConsoleStreams(false, output == STDOUT_FILENO);
    frames_.state().lineFeedReturns = lineFeedReturns(output);
    frames_.measure(output);
}

HeadlessTerminal::~HeadlessTerminal() {
    restore();
}

void HeadlessTerminal::send(std::string_view bytes) {
    if (!written_ || bytes.empty()) return;
    if (writeAll(output_, bytes) == WriteResult::written) return;
    written_ = false;
    throw TerminalUnusable(std::string("tomepeek: cannot write the screen: ") +
                           std::strerror(errno));
}

KeyText HeadlessTerminal::pollKey() {
    keys_.read();
    if (KeyText key = keys_.next(); !key.empty()) return key;
    if (!keys_.ended()) return {};
    // No more bytes will come: what pends is complete as it stands.
    if (KeyText key = keys_.rest(); !key.empty()) return key;
    return characterKey(ESC_CODE);
}

void HeadlessTerminal::waitForInput(Screen& screen) {
    present(screen);
    if (!keys_.ended()) waitReadable(keys_.descriptor(), -1, keys_.timeout());
}

void HeadlessTerminal::present(Screen& screen) {
    if (finished_) return;
    send(frames_.frame(screen, false));
}

void HeadlessTerminal::pause(std::chrono::milliseconds length) {
    const auto until = KeyClock::now() + length;
    for (auto left = length; left.count() > 0;
         left = std::chrono::ceil<std::chrono::milliseconds>(until - KeyClock::now())) {
        waitReadable(-1, -1, left);
    }
}

void HeadlessTerminal::finish(Screen& screen) {
    if (finished_) return;
    // Where the prompt comes depends on the window's size now, also when a
    // resize has not been seen yet.
    const int rows = frames_.state().rows;
    const int columns = frames_.state().columns;
    frames_.measure(output_);
    if (frames_.state().rows != rows || frames_.state().columns != columns) {
        frames_.state().contentsKnown = false;
    }
    finished_ = true;
    send(frames_.leavingFrame(screen));
    frames_.ended();
}

void HeadlessTerminal::restore() noexcept {
    finished_ = true;
    if (!frames_.started() || !written_) return;
    frames_.ended();
    // On the way out a failed write has no one left to tell.
    if (writeAll(output_, frames_.endBytes()) != WriteResult::written) written_ = false;
}

}  // namespace tomepeek
