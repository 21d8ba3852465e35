// SPDX-License-Identifier: MIT
#include "console/run_time_error.h"

#include <array>
#include <utility>

namespace tomepeek {

namespace {

// Turns a run-time error number into its message by searching a constant table from the front,
// both for the report's text and for what(). Numbers without a row share one fallback text, so a
// new error constant needs a row here to be reported by its own message.
constexpr auto messages = std::to_array<std::pair<int, std::string_view>>({
    {error::illegalFunctionCall, "Illegal function call"},
    {error::overflow, "Overflow"},
    {error::typeMismatch, "Type mismatch"},
    {error::outOfStringSpace, "Out of string space"},
    {error::badFileNameOrNumber, "Bad file name or number"},
    {error::fileNotFound, "File not found"},
    {error::badFileMode, "Bad file mode"},
    {error::fileAlreadyOpen, "File already open"},
    {error::deviceIoError, "Device I/O error"},
    {error::badRecordLength, "Bad record length"},
    {error::badRecordNumber, "Bad record number"},
    {error::badFileName, "Bad file name"},
    {error::tooManyFiles, "Too many files"},
    {error::deviceUnavailable, "Device unavailable"},
    {error::permissionDenied, "Permission denied"},
    {error::diskNotReady, "Disk not ready"},
    {error::diskMediaError, "Disk-media error"},
    {error::pathFileAccessError, "Path/File access error"},
    {error::pathNotFound, "Path not found"},
});

}  // namespace

std::string_view errorMessage(int number) noexcept {
    for (const auto& [code, message] : messages) {
        if (code == number) return message;
    }
    return "Unprintable error";
}

const char* RunTimeError::what() const noexcept {
    // data() works as a C string only because every message is a string literal, with its
    // terminating zero just past the view.
    return errorMessage(number_).data();
}

}  // namespace tomepeek
