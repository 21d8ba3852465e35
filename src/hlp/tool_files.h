// SPDX-License-Identifier: MIT
#pragma once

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

// The system's words for an errno value, as FileError's reason.
std::string systemReason(int error);

// What makes two names or descriptors one file.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The name "-" is standard input or output; messages call it so.
inline constexpr std::string_view STANDARD_STREAM = "-";
std::string shownName(const std::string& name, bool output);

// The identity of the file open on descriptor, if it can be had.
std::optional<FileIdentity> identityOf(int descriptor);

// Makes sure descriptors 0-2 are open (on /dev/null where they were not),
// so that no file the tool opens can take their place; remembers a closed
// standard output, whose writes then fail as they would have.
void secureStandardDescriptors();
bool standardOutputClosedAtStart();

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

}  // namespace tomepeek::hlp
