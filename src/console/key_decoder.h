#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/key_text.h"

namespace tomepeek {

using KeyClock = std::chrono::steady_clock;

// A byte sequence a terminal sends for a key, and the key text it stands for.
struct KeySequence {
    std::string bytes;
    KeyText key;
};

// Turns the bytes a terminal sends into key texts. Pure: bytes and their
// arrival times in, key texts out; the tty layer does the reading.
class KeyDecoder {
public:
    // Sequences from the terminal's terminfo entry come first and win over
    // the built-in common forms.
    explicit KeyDecoder(std::vector<KeySequence> terminfoSequences = {});

    void feed(std::span<const std::uint8_t> bytes, KeyClock::time_point arrival);
    // The next complete key, if any. A lone Esc is given out once `now` is
    // past its short timeout; a sequence under way waits longer.
    std::optional<KeyText> nextKey(KeyClock::time_point now);
    // When nextKey should be asked again for a pending partial sequence;
    // nothing when no bytes wait (so the caller can sleep indefinitely).
    std::optional<KeyClock::time_point> deadline() const;
    // Drops everything pending.
    void clear();

private:
    struct Impl;
    std::vector<KeySequence> sequences_;
    std::deque<std::uint8_t> pending_;
    KeyClock::time_point lastArrival_{};
};

}  // namespace tomepeek
