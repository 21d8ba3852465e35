// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string_view>

#include "console/source_place.h"

namespace tomepeek {

// Error numbers of the run time, named for the failures that raise them.
namespace error {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int overflow = 6;
inline constexpr int typeMismatch = 13;
inline constexpr int outOfStringSpace = 14;
inline constexpr int badFileNameOrNumber = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int fileAlreadyOpen = 55;
inline constexpr int deviceIoError = 57;
inline constexpr int badRecordLength = 59;
inline constexpr int badRecordNumber = 63;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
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
