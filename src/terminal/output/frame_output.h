// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tomepeek {

// A frame's bytes gather here and go to the string a few kilobytes at a
// time: most pieces are a few bytes, for which a string's append costs
// more than the copy.
class FrameOutput {
  public:
    static constexpr std::size_t CAPACITY = 4096;

    explicit FrameOutput(std::string& out) : out_(out) {}
    FrameOutput(const FrameOutput&) = delete;
    FrameOutput& operator=(const FrameOutput&) = delete;
    ~FrameOutput() { flush(); }

    void put(char c) {
        if (used_ == buffer_.size()) flush();
        buffer_[used_++] = c;
    }
    void put(std::string_view text) {
        if (text.size() > buffer_.size() - used_) {
            flush();
            if (text.size() > buffer_.size()) {
                out_ += text;
                return;
            }
        }
        std::memcpy(buffer_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void put(std::size_t count, char c) {
        if (count > buffer_.size()) {
            flush();
            out_.append(count, c);
            return;
        }
        char* at = claim(count);
        for (std::size_t n = 0; n < count; ++n) at[n] = c;  // a few LF or BS
        used_ += count;
    }
    // Room for `bytes` more, at most CAPACITY, written straight through the
    // pointer; commit then takes the end of what was written.
    char* claim(std::size_t bytes) {
        if (bytes > buffer_.size())
            throw std::length_error("frame output: claim beyond the buffer");
        if (buffer_.size() - used_ < bytes) flush();
        return buffer_.data() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    void putNumber(int value) {
        if (buffer_.size() - used_ < 11) flush();
        const auto result =
            std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value);
        used_ = static_cast<std::size_t>(result.ptr - buffer_.data());
    }
    // Where a piece that must go out as one string (a terminfo address) is put.
    std::string& flushed() {
        flush();
        return out_;
    }
    void flush() {
        out_.append(buffer_.data(), used_);
        used_ = 0;
    }

  private:
    std::string& out_;
    std::array<char, CAPACITY> buffer_;
    std::size_t used_ = 0;
};

}  // namespace tomepeek
