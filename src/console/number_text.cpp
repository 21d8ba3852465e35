// SPDX-License-Identifier: MIT
#include "console/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/run_time_error.h"

namespace tomepeek {

namespace {

constexpr int SHOWN_DIGITS = 7;

// The value's significant digits, rounded half up on the first dropped
// digit of the exact decimal expansion, trailing zeros removed; the value
// equals digits x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal roundedDecimal(Real magnitude) {
    // With 120 digits after the point, %Le is exact for every float
    // (a subnormal has at most 112 significant digits), so the digits kept
    // below are truncated, never rounded by the library.
    std::array<char, 160> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.120Le", static_cast<long double>(magnitude));
    std::string digits{buffer[0]};
    digits.append(buffer.data() + 2, SHOWN_DIGITS - 1);
    const char firstDropped = buffer[1 + SHOWN_DIGITS];
    int pointExponent = std::atoi(std::strchr(buffer.data(), 'e') + 1);

    if (firstDropped >= '5') {
        int position = SHOWN_DIGITS - 1;
        while (position >= 0 && digits[static_cast<std::size_t>(position)] == '9') {
            digits[static_cast<std::size_t>(position)] = '0';
            --position;
        }
        if (position < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++pointExponent;
        } else {
            ++digits[static_cast<std::size_t>(position)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int count = static_cast<int>(digits.size());
    return {digits, pointExponent - (count - 1)};
}

void appendPlain(std::string& text, const Decimal& number) {
    const int count = static_cast<int>(number.digits.size());
    if (number.exponent >= 0) {
        text += number.digits;
        text.append(static_cast<std::size_t>(number.exponent), '0');
        return;
    }
    const int whole = count + number.exponent;
    if (whole > 0) {
        text.append(number.digits, 0, static_cast<std::size_t>(whole));
        text += '.';
        text.append(number.digits, static_cast<std::size_t>(whole));
    } else {
        text += '.';
        text.append(static_cast<std::size_t>(-whole), '0');
        text += number.digits;
    }
}

void appendScientific(std::string& text, const Decimal& number) {
    const int count = static_cast<int>(number.digits.size());
    text += number.digits[0];
    if (count > 1) {
        text += '.';
        text.append(number.digits, 1);
    }
    const int exponent = count - 1 + number.exponent;
    text += exponent < 0 ? "E-" : "E+";
    const std::string magnitude = std::to_string(std::abs(exponent));
    if (magnitude.size() < 2) text += '0';
    text += magnitude;
}

}  // namespace

std::string numberText(Real value) {
    // Stored reals are always finite; anything else could only be a value
    // that did not fit.
    if (!std::isfinite(value)) throw RunTimeError(error::OVERFLOW);
    std::string text(1, std::signbit(value) && value != 0 ? '-' : ' ');
    const Real magnitude = std::fabs(value);
    if (magnitude < 1e7F && magnitude == std::trunc(magnitude)) {
        // A whole number of at most seven digits is its own digits: the
        // page and line numbers, once per page, need no exact expansion.
        std::array<char, 8> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<long>(magnitude))
                             .ptr;
        text.append(digits.data(), end);
    } else {
        const Decimal number = roundedDecimal(magnitude);
        const int count = static_cast<int>(number.digits.size());
        if (std::abs(number.exponent) <= SHOWN_DIGITS && count + number.exponent <= SHOWN_DIGITS) {
            appendPlain(text, number);
        } else {
            appendScientific(text, number);
        }
    }
    text += ' ';
    return text;
}

}  // namespace tomepeek
