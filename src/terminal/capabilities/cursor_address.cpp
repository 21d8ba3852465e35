// SPDX-License-Identifier: MIT
#include "terminal/capabilities/cursor_address.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tomepeek {
namespace {

// The little stack machine of terminfo parameter strings, cut down to what
// cursor addressing needs. The string comes from outside, so a step whose
// result would leave int fails the string instead.
class ParameterMachine {
  public:
    ParameterMachine(std::string& out, int first, int second) : out_(out), params_{first, second} {}

    // Literal bytes go straight to the output, so a string that fails midway leaves its first part
    // there; appendCursorAddress cuts that off. Each step leaves i on the last character of its
    // code, and the loop moves past it.
    bool run(std::string_view format) {
        for (std::size_t i = 0; i < format.size(); ++i) {
            const char c = format[i];
            if (c != '%') {
                out_ += c;
                continue;
            }
            if (++i == format.size()) return false;
            if (!step(format, i)) return false;
        }
        return true;
    }

  private:
    bool step(std::string_view format, std::size_t& i) {
        const char code = format[i];
        switch (code) {
            case '%':
                out_ += '%';
                return true;
            case 'i':
                // Raises both parameters, so every later %p1 or %p2 sees the raised value. The
                // limit is tested first because signed overflow is undefined.
                for (int& param : params_) {
                    if (param == std::numeric_limits<int>::max()) return false;
                    ++param;
                }
                return true;
            case 'p':
                if (++i == format.size() || format[i] < '1' || format[i] > '9') return false;
                // Only the row and column exist; %p3 to %p9 push 0.
                push(format[i] <= '2' ? params_[static_cast<std::size_t>(format[i] - '1')] : 0);
                return true;
            case 'c':
                out_ += static_cast<char>(pop());
                return true;
            case '\'':
                // Here i is on the opening quote. With row 5, %p1%' '%+%c pushes 4 and then 32,
                // and writes byte 36, a '$'.
                if (i + 2 >= format.size() || format[i + 2] != '\'') return false;
                push(static_cast<unsigned char>(format[i + 1]));
                i += 2;
                return true;
            case '{':
                return pushLiteral(format, i);
            case '+':
            case '-': {
                // The value pushed last is the right operand: %p1%{5}%- gives the row parameter
                // minus 5. In 64 bits neither result can overflow before pushChecked tests it.
                const std::int64_t b = pop();
                const std::int64_t a = pop();
                return pushChecked(code == '+' ? a + b : a - b);
            }
            default:
                return formatNumber(format, i);
        }
    }

    bool pushLiteral(std::string_view format, std::size_t& i) {
        const std::size_t close = format.find('}', i);
        if (close == std::string_view::npos) return false;
        int value = 0;
        const char* begin = format.data() + i + 1;
        const char* end = format.data() + close;
        const auto [stop, failure] = std::from_chars(begin, end, value);
        // {12x} stops before the brace, while {} and a number too large for int reach it but
        // report a failure, so both tests are needed.
        if (stop != end || failure != std::errc{}) return false;
        push(value);
        i = close;
        return true;
    }

    // %d, %2d, %3d, %02d, %03d
    bool formatNumber(std::string_view format, std::size_t& i) {
        bool zeroFill = false;
        int width = 0;
        if (format[i] == '0') {
            zeroFill = true;
            if (++i == format.size()) return false;
        }
        if (format[i] >= '1' && format[i] <= '9') {
            width = format[i] - '0';
            if (++i == format.size()) return false;
        }
        // Unknown codes also end up here and fail for want of a 'd'.
        if (format[i] != 'd') return false;
        std::array<char, 16> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), pop());
        const auto length = static_cast<int>(result.ptr - digits.data());
        // For 7, %3d writes two spaces first and %03d two zeros; a number wider than the width is
        // written whole.
        for (int pad = length; pad < width; ++pad) out_ += zeroFill ? '0' : ' ';
        out_.append(digits.data(), result.ptr);
        return true;
    }

    void push(int value) {
        // A push onto a full stack is dropped without failing the string, just as pop gives 0 on
        // an empty one.
        if (depth_ < stack_.size()) stack_[depth_++] = value;
    }
    bool pushChecked(std::int64_t value) {
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            return false;
        }
        push(static_cast<int>(value));
        return true;
    }
    int pop() { return depth_ > 0 ? stack_[--depth_] : 0; }

    std::string& out_;
    std::array<int, 2> params_;
    std::array<int, 8> stack_{};
    std::size_t depth_ = 0;
};

}  // namespace

// The machine starts from 0-based values, which %i turns back: row 5, column 10 become 4 and 9,
// and ESC[%i%p1%d;%p2%dH writes ESC[5;10H. An empty cup succeeds and appends nothing.
bool appendCursorAddress(std::string& out, std::string_view cup, int row, int column) {
    if (row < 1 || column < 1) return false;
    const std::size_t mark = out.size();
    if (ParameterMachine(out, row - 1, column - 1).run(cup)) return true;
    out.resize(mark);
    return false;
}

}  // namespace tomepeek
