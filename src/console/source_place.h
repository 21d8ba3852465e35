// SPDX-License-Identifier: MIT
#pragma once

namespace tomepeek {

// The file and line of a call: as a default argument, current() is taken
// where the call is written. Made from the compilers' builtins, which clang
// has had long before it could build libstdc++'s std::source_location (15).
class SourcePlace {
  public:
    static constexpr SourcePlace current(
        const char* file = __builtin_FILE(),
        unsigned line = static_cast<unsigned>(__builtin_LINE())) noexcept {
        return SourcePlace(file, line);
    }

    constexpr const char* fileName() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }

  private:
    constexpr SourcePlace(const char* file, unsigned line) noexcept : file_(file), line_(line) {}

    const char* file_;
    unsigned line_;
};

}  // namespace tomepeek
