// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <variant>

namespace tomepeek {

// Strict UTF-8, a byte at a time, so that text streams through in pieces of
// any size (a file's lines, keys as they arrive): no overlong forms, no
// surrogates, nothing past U+10FFFF.
class Utf8Decoder {
  public:
    struct NeedMore {};
    struct Invalid {
        std::uint8_t firstByte;  // the first byte of the sequence that failed
    };
    using Result = std::variant<NeedMore, char32_t, Invalid>;

    Result feed(std::uint8_t byte);
    // Whether a sequence is under way; at a line's end that is a fault.
    bool midSequence() const { return remaining_ > 0; }
    std::uint8_t sequenceStart() const { return first_; }
    void reset() { remaining_ = 0; }

  private:
    Result start(std::uint8_t byte);

    char32_t value_ = 0;
    int remaining_ = 0;
    std::uint8_t first_ = 0;
    std::uint8_t low_ = 0x80;  // the bounds of the next continuation byte
    std::uint8_t high_ = 0xBF;
};

}  // namespace tomepeek
