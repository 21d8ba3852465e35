// SPDX-License-Identifier: MIT
#include "console/run_time_error.h"

#include <array>
#include <utility>

namespace tomepeek {

namespace {

// Turns run-time error numbers into their message text. A fixed table pairs numbers with string
// literals, errorMessage searches it from the front, and RunTimeError::what() hands the same text
// out through the standard exception interface.
constexpr auto MESSAGES = std::to_array<std::pair<int, std::string_view>>({
    {error::ILLEGAL_FUNCTION_CALL, "Illegal function call"},
    {error::OVERFLOW, "Overflow"},
    {error::TYPE_MISMATCH, "Type mismatch"},
    {error::OUT_OF_STRING_SPACE, "Out of string space"},
    {error::BAD_FILE_NAME_OR_NUMBER, "Bad file name or number"},
    {error::FILE_NOT_FOUND, "File not found"},
    {error::BAD_FILE_MODE, "Bad file mode"},
    {error::FILE_ALREADY_OPEN, "File already open"},
    {error::DEVICE_IO_ERROR, "Device I/O error"},
    {error::BAD_RECORD_LENGTH, "Bad record length"},
    {error::BAD_RECORD_NUMBER, "Bad record number"},
    {error::BAD_FILE_NAME, "Bad file name"},
    {error::TOO_MANY_FILES, "Too many files"},
    {error::DEVICE_UNAVAILABLE, "Device unavailable"},
    {error::PERMISSION_DENIED, "Permission denied"},
    {error::DISK_NOT_READY, "Disk not ready"},
    {error::DISK_MEDIA_ERROR, "Disk-media error"},
    {error::PATH_FILE_ACCESS_ERROR, "Path/File access error"},
    {error::PATH_NOT_FOUND, "Path not found"},
});

}  // namespace

std::string_view errorMessage(int number) noexcept {
    for (const auto& [code, message] : MESSAGES) {
        if (code == number) return message;
    }
    // A number the table lacks, such as 0, still gets a text, so the result is never empty.
    return "Unprintable error";
}

const char* RunTimeError::what() const noexcept {
    // data() serves as a C string only because each message, this fallback included, views a whole
    // literal with its closing zero.
    return errorMessage(number_).data();
}

}  // namespace tomepeek
