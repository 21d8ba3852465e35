// SPDX-License-Identifier: MIT
#include "console/run_time_report.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace tomepeek {

namespace {

// A stable stand-in for segment:offset: the raising source file's name
// hashed to a segment, its line as the offset. Stable across builds and runs.
std::string addressOf(const SourcePlace& where) {
    std::string_view file = where.fileName();
    if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    unsigned segment = 0x1000;
    for (const char c : file) segment = (segment * 31u + static_cast<unsigned char>(c)) & 0xFFFFu;
    std::array<char, 10> text{};
    std::snprintf(text.data(), text.size(), "%04X:%04X", segment, where.line() & 0xFFFFu);
    return text.data();
}

}  // namespace

std::string runTimeReportText(const RunTimeError& failure) {
    std::string report = "\r\n";
    report += errorMessage(failure.number());
    report += " in module ";
    report += MODULE_NAME;
    report += " at address ";
    report += addressOf(failure.where());
    report += "\r\n";
    return report;
}

}  // namespace tomepeek
