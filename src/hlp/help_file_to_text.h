// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tomepeek::hlp {

// The text of one record (a line with its line feed) in the notation that
// makes the record back exactly: a full record without its trailing
// blanks, a short last record with U+2404 at its end.
std::string recordAsText(std::span<const std::uint8_t> record);

}  // namespace tomepeek::hlp
