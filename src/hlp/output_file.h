// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hlp/tool_files.h"

namespace tomepeek::hlp {

// A file written whole or not at all. A regular file (or a missing one) is
// written to a hidden file beside it, which commit() renames into its place
// with the old file's mode and, where the user may, its owner; a symbolic
// link's target is the file written. A device or FIFO is written through,
// never replaced; "-" is standard output. Without commit() the hidden file
// is removed, also on a termination signal.
class OutputFile {
  public:
    // Refuses an output that is the input file.
    OutputFile(const std::string& name, std::optional<FileIdentity> input);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    void write(std::span<const std::uint8_t> bytes);
    void commit();

  private:
    void flush();
    void openReplacement(const struct ::stat* existing);
    [[noreturn]] void fail(int error) const;

    // The hidden file, removed unless renamed into place: a member, so
    // that a constructor that fails half-way removes it too.
    struct Scratch {
        Scratch() = default;
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        std::string path;
        int descriptor = -1;
    };

    std::string name_;
    std::string target_;  // the file replaced: the name, links followed
    Scratch scratch_;
    int descriptor_ = -1;      // where the bytes go: the scratch file, a device or standard output
    bool closeAtEnd_ = false;  // a device opened here
    std::string buffer_;
};

}  // namespace tomepeek::hlp
