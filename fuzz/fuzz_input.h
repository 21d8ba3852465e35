// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "console/source_place.h"

namespace tomepeek::fuzz {

// A broken invariant is a crash to libFuzzer, which then keeps the input.
inline void check(bool holds, const char* what, SourcePlace where = SourcePlace::current()) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken at %s:%u: %s\n", where.fileName(), where.line(), what);
    std::abort();
}

// Takes values off the front of the fuzzer's input; an exhausted input
// reads as zeros, so every decoder stays total.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    bool empty() const { return position_ >= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - position_; }

    std::uint8_t byte() { return empty() ? 0 : bytes_[position_++]; }

    template <typename Integer>
    Integer integer() {
        std::uint64_t raw = 0;
        for (std::size_t i = 0; i < sizeof(Integer); ++i) {
            raw |= static_cast<std::uint64_t>(byte()) << (8 * i);
        }
        Integer value{};
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    float real() {
        const auto bits = integer<std::uint32_t>();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Up to `length` bytes, fewer when the input runs out.
    std::string text(std::size_t length) {
        const std::size_t taken = std::min(length, remaining());
        std::string out(reinterpret_cast<const char*>(bytes_.data() + position_), taken);
        position_ += taken;
        return out;
    }

    std::string rest() { return text(remaining()); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace tomepeek::fuzz
