// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/key_text.h"
#include "terminal/capabilities/key_sequence.h"
#include "terminal/keys/key_decoder.h"

namespace tomepeek {

// Keys from one descriptor (not owned), read without blocking.
class KeyInput {
  public:
    // `sequences`: the terminal's key sequences (TerminalCapabilities::keys).
    KeyInput(int fd, std::vector<KeySequence> sequences, bool utf8);

    int descriptor() const { return fd_; }
    // No more bytes will come: the descriptor gave its end or an error.
    bool ended() const { return ended_; }
    // Takes what waits now, a bounded amount, so a flood of input cannot
    // keep the caller from returning.
    void read();
    // The next complete key; "" when none is complete yet.
    KeyText next();
    // What pends after the end, taken as complete as it stands; "" when nothing pends.
    KeyText rest();
    // How long a wait for input may sleep before what pends must be given
    // out as it stands; negative without limit.
    std::chrono::milliseconds timeout() const;
    // The terminal's answers to questions, kept apart from the keys.
    bool hasAnswers() const { return decoder_.hasAnswers(); }
    std::vector<std::string> takeAnswers() { return decoder_.takeAnswers(); }
    // Questions went out now: what may be an answer is read as one until
    // answersAwaitedUntil() (KeyDecoder::awaitAnswers).
    void awaitAnswers() { decoder_.awaitAnswers(KeyClock::now()); }
    std::optional<KeyClock::time_point> answersAwaitedUntil() const {
        return decoder_.answersAwaitedUntil();
    }
    void stopAwaitingAnswers() { decoder_.stopAwaitingAnswers(); }
    // Drops what the decoder holds, keys and answers, leaving the system's queue.
    void dropDecoded() { decoder_.clear(); }
    // Drops what the system and the decoder hold: keys typed ahead.
    void discard();

  private:
    int fd_;
    KeyDecoder decoder_;
    bool ended_ = false;
};

}  // namespace tomepeek
