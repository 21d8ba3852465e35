// SPDX-License-Identifier: MIT
#include "terminal/session/key_input.h"

#include <termios.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "terminal/session/fd_io.h"

namespace tomepeek {

KeyInput::KeyInput(int fd, std::vector<KeySequence> sequences, bool utf8)
    : fd_(fd), decoder_(std::move(sequences), utf8) {}

void KeyInput::read() {
    std::array<std::uint8_t, 256> buffer{};
    for (int round = 0; round < 16 && !ended_; ++round) {
        std::size_t count = 0;
        const InputRead result = readAvailable(fd_, buffer, count);
        if (result == InputRead::nothing) return;
        if (result == InputRead::ended) {
            ended_ = true;
            return;
        }
        decoder_.feed(std::span(buffer.data(), count), KeyClock::now());
        // A read that did not fill the buffer took all there was: asking
        // again would cost a system call per key for nothing.
        if (count < buffer.size()) return;
    }
}

KeyText KeyInput::next() {
    if (auto key = decoder_.nextKey(KeyClock::now())) return *key;
    return {};
}

KeyText KeyInput::rest() {
    if (const auto deadline = decoder_.deadline()) {
        if (auto key = decoder_.nextKey(*deadline + std::chrono::seconds{1})) return *key;
    }
    return {};
}

std::chrono::milliseconds KeyInput::timeout() const {
    const auto deadline = decoder_.deadline();
    if (!deadline) return std::chrono::milliseconds{-1};
    // Rounded up, so the wake-up never comes before the deadline.
    const auto left = *deadline - KeyClock::now();
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(left),
                    std::chrono::milliseconds{0});
}

void KeyInput::discard() {
    ::tcflush(fd_, TCIFLUSH);
    std::array<std::uint8_t, 256> buffer{};
    std::size_t count = 0;
    for (int round = 0; round < 64; ++round) {
        if (readAvailable(fd_, buffer, count) != InputRead::data) break;
    }
    decoder_.clear();
}

}  // namespace tomepeek
