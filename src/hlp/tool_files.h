// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tomepeek::hlp {

// A failure of a file the user named, said of that file: "NAME: reason".
struct FileError : std::runtime_error {
    FileError(const std::string& name, const std::string& reason)
        : std::runtime_error(name + ": " + reason) {}
};

// Standard output's reader left (text | head): nothing more to say.
struct ReaderGone {};

// What makes two names or descriptors one file.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The name "-" is standard input or output; messages call it so.
inline constexpr std::string_view STANDARD_STREAM = "-";
std::string shownName(const std::string& name, bool output);

// Makes sure descriptors 0-2 are open (on /dev/null where they were not),
// so that no file the tool opens can take their place; remembers a closed
// standard output, whose writes then fail as they would have.
void secureStandardDescriptors();

// A file read from start to end, or by record position.
class InputFile {
  public:
    // Opens name for reading; "-" is standard input. With regularOnly, any
    // other kind of file is refused.
    InputFile(const std::string& name, bool regularOnly);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& name() const { return name_; }
    std::optional<FileIdentity> identity() const { return identity_; }
    // Up to buffer.size() bytes; 0 at the end.
    std::size_t read(std::span<std::uint8_t> buffer);
    // Hands the descriptor over to a reader that closes it.
    int release();

  private:
    std::string name_;
    int descriptor_ = -1;
    bool owned_ = false;
    std::optional<FileIdentity> identity_;
};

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
