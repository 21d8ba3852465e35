// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string_view>

#include "console/source_place.h"

namespace tomepeek {

// Error numbers of the run time, named for the failures that raise them.
namespace error {
inline constexpr int ILLEGAL_FUNCTION_CALL = 5;
inline constexpr int OVERFLOW = 6;
inline constexpr int TYPE_MISMATCH = 13;
inline constexpr int OUT_OF_STRING_SPACE = 14;
inline constexpr int BAD_FILE_NAME_OR_NUMBER = 52;
inline constexpr int FILE_NOT_FOUND = 53;
inline constexpr int BAD_FILE_MODE = 54;
inline constexpr int FILE_ALREADY_OPEN = 55;
inline constexpr int DEVICE_IO_ERROR = 57;
inline constexpr int BAD_RECORD_LENGTH = 59;
inline constexpr int BAD_RECORD_NUMBER = 63;
inline constexpr int BAD_FILE_NAME = 64;
inline constexpr int TOO_MANY_FILES = 67;
inline constexpr int DEVICE_UNAVAILABLE = 68;
inline constexpr int PERMISSION_DENIED = 70;
inline constexpr int DISK_NOT_READY = 71;
inline constexpr int DISK_MEDIA_ERROR = 72;
inline constexpr int PATH_FILE_ACCESS_ERROR = 75;
inline constexpr int PATH_NOT_FOUND = 76;
}  // namespace error

// A numbered run-time error, thrown where the failure happens and reported
// once, at the top. The place it was raised becomes the reported address.
class RunTimeError : public std::exception {
  public:
    explicit RunTimeError(int number, SourcePlace where = SourcePlace::current()) noexcept
        : number_(number), where_(where) {}

    int number() const noexcept { return number_; }
    const SourcePlace& where() const noexcept { return where_; }
    const char* what() const noexcept override;

  private:
    int number_;
    SourcePlace where_;
};

// The message of an error number; "Unprintable error" when it has none.
std::string_view errorMessage(int number) noexcept;

}  // namespace tomepeek
