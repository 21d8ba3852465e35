// SPDX-License-Identifier: MIT
#include "cmdline/numeric_value.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/run_time_error.h"

namespace tomepeek {

namespace {

// More significant digits than any double's exact decimal form (767)
// needs; the digits beyond only matter as "some nonzero digit follows".
constexpr std::size_t KEPT_DIGITS = 800;

// Far beyond any exponent a double can use, small enough not to overflow
// when the digit count is added.
constexpr std::int64_t EXPONENT_CAP = 1'000'000'000;

struct Number {
    double value = 0;
    bool integral = true;  // no decimal point and no exponent
};

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    void advance() { ++position_; }
    void skipBlanks() {
        while (!atEnd() && isBlank(text_[position_])) ++position_;
    }
    bool take(char wanted) {
        if (peek() != wanted) return false;
        advance();
        return true;
    }
    // Consumes a leading "+" or "-" and says whether it was a minus.
    bool takeSign() {
        if (take('-')) return true;
        take('+');
        return false;
    }

  private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::string_view text_;
    std::size_t position_ = 0;
};

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of base after the "&" prefix. A magnitude beyond 32 bits has
// no integer reading and raises "Overflow".
Number readBasedInteger(Scanner& in, int base) {
    bool negative = in.takeSign();
    std::uint64_t magnitude = 0;
    bool tooWide = false;
    for (int digit = digitValue(in.peek()); digit >= 0 && digit < base;
         digit = digitValue(in.peek())) {
        in.advance();
        if (tooWide) continue;
        magnitude =
            magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        tooWide = magnitude > 0xFFFF'FFFFu;
    }
    if (tooWide) throw RunTimeError(error::OVERFLOW);

    std::int64_t value = 0;
    if (magnitude <= 0xFFFFu && in.peek() != '&') {
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude));
    } else {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    }
    if (negative) value = -value;
    return {static_cast<double>(value), true};
}

// The significant digits of a decimal mantissa, blanks between them
// skipped: value = digits x 10^scale.
struct Mantissa {
    std::string digits;  // leading zeros dropped
    std::int64_t scale = 0;
    bool sticky = false;  // a nonzero digit beyond the kept ones
    bool point = false;
};

Mantissa readMantissa(Scanner& in) {
    Mantissa mantissa;
    for (;;) {
        in.skipBlanks();
        char c = in.peek();
        if (isDecimalDigit(c)) {
            in.advance();
            if (mantissa.digits.empty() && c == '0') {
                if (mantissa.point) --mantissa.scale;
            } else if (mantissa.digits.size() < KEPT_DIGITS) {
                mantissa.digits += c;
                if (mantissa.point) --mantissa.scale;
            } else {
                mantissa.sticky = mantissa.sticky || c != '0';
                if (!mantissa.point) ++mantissa.scale;
            }
        } else if (c == '.' && !mantissa.point) {
            in.advance();
            mantissa.point = true;
        } else {
            return mantissa;
        }
    }
}

// An exponent after E or D (either case), if one follows.
std::optional<std::int64_t> readExponent(Scanner& in) {
    char letter = in.peek();
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return std::nullopt;
    in.advance();
    in.skipBlanks();
    bool negative = in.takeSign();
    std::int64_t exponent = 0;
    for (;;) {
        in.skipBlanks();
        char c = in.peek();
        if (!isDecimalDigit(c)) break;
        in.advance();
        exponent = std::min(exponent * 10 + (c - '0'), EXPONENT_CAP);
    }
    return negative ? -exponent : exponent;
}

// The double nearest digits x 10^power, once rounded; none when the value
// lies below half the smallest subnormal.
std::optional<double> nearestDouble(Mantissa mantissa, std::int64_t exponent) {
    if (mantissa.sticky) {
        mantissa.digits += '1';
        --mantissa.scale;
    }
    std::int64_t power = mantissa.scale + exponent;
    // The value lies in [10^leading, 10^(leading+1)).
    std::int64_t leading = power + static_cast<std::int64_t>(mantissa.digits.size()) - 1;
    if (leading > 310) throw RunTimeError(error::OVERFLOW);
    if (leading < -330) return std::nullopt;

    std::string normalised = mantissa.digits + 'e' + std::to_string(power);
    double value = std::strtod(normalised.c_str(), nullptr);
    if (std::isinf(value)) throw RunTimeError(error::OVERFLOW);
    return value;
}

// Decimal digits are gathered as text and converted once, so the result is
// correctly rounded however many digits the word has.
Number readDecimal(Scanner& in) {
    bool negative = in.takeSign();
    const Mantissa mantissa = readMantissa(in);
    const std::optional<std::int64_t> exponent = readExponent(in);
    Number number{0, !mantissa.point && !exponent};
    if (mantissa.digits.empty()) return number;
    const std::optional<double> value = nearestDouble(mantissa, exponent.value_or(0));
    if (!value) return number;
    number.value = negative ? -*value : *value;
    return number;
}

bool fitsInt32(double value) {
    return value >= -2147483648.0 && value <= 2147483647.0;
}
bool fitsInt16(double value) {
    return value >= -32768.0 && value <= 32767.0;
}

}  // namespace

double numericValue(std::string_view text) {
    Scanner in(text);
    in.skipBlanks();

    Number number;
    if (in.take('&')) {
        if (in.take('H') || in.take('h')) {
            number = readBasedInteger(in, 16);
        } else {
            if (!in.take('O')) in.take('o');
            number = readBasedInteger(in, 8);
        }
    } else {
        number = readDecimal(in);
    }

    char suffix = in.peek();
    if (suffix == '%' || suffix == '&') {
        bool fits = number.integral && fitsInt32(number.value) &&
                    (suffix == '&' || fitsInt16(number.value));
        if (!fits) throw RunTimeError(error::TYPE_MISMATCH);
    }
    return number.value;
}

Real roundToSingle(double value) {
    // Halfway between the largest float and 2^128: from here on the nearest
    // single would be infinite.
    constexpr double LIMIT = 0x1.ffffffp127;
    if (std::fabs(value) >= LIMIT) throw RunTimeError(error::OVERFLOW);
    return static_cast<Real>(value);
}

}  // namespace tomepeek
