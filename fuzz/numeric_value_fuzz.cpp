// SPDX-License-Identifier: MIT
// The page length's numeric conversion on arbitrary text.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "cmdline/numeric_value.h"
#include "console/run_time_error.h"
#include "fuzz_input.h"

namespace {

using tomepeek::RunTimeError;
using tomepeek::fuzz::check;
namespace error = tomepeek::error;

// Compares characters itself, so neither the locale nor a negative char value matters.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether text is nothing but an optionally signed decimal with an
// optional "e" exponent that has digits: the one form the C library reads
// the same way, which makes it an independent oracle.
bool isPlainDecimal(const std::string& text) {
    // i walks the text once and each optional part moves it on. For "-1.5e3" it passes the sign,
    // counts two mantissa digits, passes "e" and one exponent digit, and ends at 6, the size.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
    }
    // Digits on both sides of the point share one count, so ".5" and "5." are accepted, while "",
    // "+" and "." are not.
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        // "1e" and "1e+" are refused here: strtod would stop before the "e" and return 1, which
        // says nothing about the text as a whole.
        if (i == exponentStart) return false;
    }
    // Anything left over disqualifies the text, such as a blank, the "x" of "0x10" or a NUL byte,
    // at which strtod would stop reading.
    return i == text.size();
}

// Turns a refusal into an empty optional, so that the caller can compare it with what strtod says.
std::optional<double> numericValueOf(const std::string& text) {
    try {
        return tomepeek::numericValue(text);
    } catch (const RunTimeError& failure) {
        check(failure.number() == error::OVERFLOW || failure.number() == error::TYPE_MISMATCH,
              "numericValue raised an error other than Overflow or Type mismatch");
        return std::nullopt;
    }
}

void checkAgainstLibrary(const std::string& text, std::optional<double> value) {
    errno = 0;
    const double expected = std::strtod(text.c_str(), nullptr);
    // The text has passed isPlainDecimal, so it cannot spell out "inf"; infinity here means
    // overflow, as for "1e999".
    if (std::isinf(expected)) {
        check(!value, "a decimal beyond double precision gave a value");
        return;
    }
    // Underflow counts as within range: strtod gives 0 for "1e-999", so numericValue must return a
    // value there too.
    check(value.has_value(), "a decimal within double precision raised an error");
    check(*value == expected, "a plain decimal differs from the correctly rounded value");
}

void checkRounding(double value) {
    // Midway between the largest float, 0x1.fffffep127, and 2 to the 128th. A tie goes to the even
    // side, which is out of range, so this value itself must already be refused.
    constexpr double HALFWAY_PAST_LARGEST = 0x1.ffffffp127;
    try {
        const float rounded = tomepeek::roundToSingle(value);
        check(std::isfinite(rounded), "roundToSingle gave a value that is not finite");
        check(std::fabs(value) < HALFWAY_PAST_LARGEST, "roundToSingle passed a value too large");
        // No float lies closer to the value than the one given.
        const double error = std::fabs(double{rounded} - value);
        // The adjacent floats below and above are enough, as others lie further away. At the
        // largest float one neighbour is infinite and is skipped. Equal distance passes, so for 1
        // + 2^-24 both 1 and 1 + 2^-23 would be accepted.
        for (const float toward :
             {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()}) {
            const float neighbour = std::nextafter(rounded, toward);
            if (std::isfinite(neighbour)) {
                check(std::fabs(double{neighbour} - value) >= error,
                      "roundToSingle is not the nearest float");
            }
        }
    } catch (const RunTimeError& failure) {
        check(failure.number() == error::OVERFLOW, "roundToSingle raised other than Overflow");
        // Together with the check after the call, this pins the limit from both sides: values
        // below it must pass, values from it on must raise.
        check(std::fabs(value) >= HALFWAY_PAST_LARGEST, "roundToSingle refused a value in range");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with an explicit size, so NUL bytes inside the input reach numericValue as part of the
    // text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> value = numericValueOf(text);
    if (value) check(std::isfinite(*value), "numericValue gave a value that is not finite");
    // Other text has no oracle; for it only the kind of error, finiteness and the rounding are
    // checked.
    if (isPlainDecimal(text)) checkAgainstLibrary(text, value);
    if (value) checkRounding(*value);
    return 0;
}
