// SPDX-License-Identifier: MIT
// Arbitrary sequences of console operations on the screen model.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "console/console_ops.h"
#include "console/number_text.h"
#include "console/run_time_error.h"
#include "console/screen.h"
#include "fuzz_input.h"

namespace {

using tomepeek::RunTimeError;
using tomepeek::Screen;
using tomepeek::fuzz::check;
using tomepeek::fuzz::FuzzInput;
namespace error = tomepeek::error;

// The order gives each operation its byte value modulo 8, so reordering changes what existing
// inputs do. count must stay last, since apply uses it as the divisor.
enum class Operation : std::uint8_t {
    clearScreen,
    setCursor,
    setColors,
    writeText,
    writeLine,
    writeNumber,
    writeNumberLine,
    writeTeletype,
    count,
};

bool inRange(int value, int lowest, int highest) {
    return value >= lowest && value <= highest;
}

// Small signed values cover every edge of the ranges; now and then a wide
// one checks that nothing wraps.
int coordinate(FuzzInput& in) {
    // One byte gives -127 to 127, enough to step past both ends of each range, as 81 does for
    // columns. The byte 0x80 is the escape: the next four bytes then form the number.
    const auto small = static_cast<std::int8_t>(in.byte());
    if (small != -128) return small;
    return in.integer<std::int32_t>();
}

// Looks only at the text, without touching the screen. Infinities and NaN must raise Overflow, and
// finite values must not.
void checkNumberText(float value) {
    try {
        const std::string text = tomepeek::numberText(value);
        check(std::isfinite(value), "a value that is not finite was written");
        // The shortest form is the sign place, one digit and the trailing blank.
        check(text.size() >= 3 && text.size() <= 15, "number text of unexpected length");
        // Negative zero is not below 0, so it must start with a blank.
        check(text.front() == (value < 0 ? '-' : ' '), "number text without its sign place");
        check(text.back() == ' ', "number text without its trailing blank");
        // Skips the first and last characters, which were checked above.
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            const char c = text[i];
            check((c >= '0' && c <= '9') || c == '.' || c == 'E' || c == '+' || c == '-',
                  "number text holds a stray character");
        }
    } catch (const RunTimeError& failure) {
        check(failure.number() == error::OVERFLOW, "numberText raised other than Overflow");
        check(!std::isfinite(value), "numberText refused a finite value");
    }
}

// Runs one operation, taking its operands from the input. Errors leave this function after the
// local checks, and the caller judges their number.
void apply(Screen& screen, FuzzInput& in) {
    const auto operation =
        static_cast<Operation>(in.byte() % static_cast<std::uint8_t>(Operation::count));
    switch (operation) {
        case Operation::clearScreen:
            tomepeek::clearScreen(screen);
            check(screen.cursorRow() == 1 && screen.cursorColumn() == 1, "clear left the cursor");
            return;
        case Operation::setCursor: {
            const int row = coordinate(in);
            const int column = coordinate(in);
            // Worked out before the call, so that both a wrong acceptance and a wrong refusal are
            // caught.
            const bool valid = inRange(row, 1, 25) && inRange(column, 1, 80);
            try {
                tomepeek::setCursor(screen, row, column);
                check(valid, "setCursor took a place off the screen");
                check(screen.cursorRow() == row && screen.cursorColumn() == column,
                      "setCursor put the cursor elsewhere");
            } catch (const RunTimeError& failure) {
                check(!valid, "setCursor refused a place on the screen");
                // Passed on so that the caller's check of the error number covers this case as
                // well.
                throw;
            }
            return;
        }
        case Operation::setColors: {
            const int foreground = coordinate(in);
            const int background = coordinate(in);
            const bool valid = inRange(foreground, 0, 31) && inRange(background, 0, 15);
            try {
                tomepeek::setColors(screen, foreground, background);
                check(valid, "setColors took colours out of range");
            } catch (const RunTimeError&) {
                check(!valid, "setColors refused colours in range");
                throw;
            }
            return;
        }
        case Operation::writeText:
            // The length byte allows up to 255 characters, more than three rows of 80, so long
            // texts are covered; near the input's end the text is shorter.
            tomepeek::writeText(screen, in.text(in.byte()));
            return;
        case Operation::writeLine:
            tomepeek::writeLine(screen, in.text(in.byte()));
            check(screen.cursorColumn() == 1, "a line did not end in column 1");
            return;
        case Operation::writeNumber:
        case Operation::writeNumberLine: {
            const float value = in.real();
            // This swallows the Overflow of a value that is not finite, so the write below still
            // gets that value, and an Overflow from it is accepted by the caller.
            checkNumberText(value);
            if (operation == Operation::writeNumber) {
                tomepeek::writeNumber(screen, value);
            } else {
                tomepeek::writeNumberLine(screen, value);
            }
            return;
        }
        case Operation::writeTeletype:
            screen.writeTeletype(in.text(in.byte()));
            return;
        // The modulo above keeps this from being reached; it is listed so that the switch names
        // every enumerator.
        case Operation::count:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Screen screen;
    // One screen lives through the whole input, so later operations meet the state left by earlier
    // ones. Each pass takes at least the operation byte, so the loop ends.
    while (!in.empty()) {
        try {
            apply(screen, in);
        } catch (const RunTimeError& failure) {
            // In the program these end the run; here the model must still be
            // whole enough to go on.
            check(failure.number() == error::ILLEGAL_FUNCTION_CALL ||
                      failure.number() == error::OVERFLOW,
                  "a console operation raised an unexpected error");
        }
        // These checks also run after an operation that raised an error, since the handler falls
        // through to them.
        check(inRange(screen.cursorRow(), 1, 25), "cursor row off the screen");
        // Column 81, one past the last, is allowed here although setCursor must refuse it.
        check(inRange(screen.cursorColumn(), 1, 81), "cursor column off the screen");
        // Scrolling rotates a map of rows; it must stay a permutation.
        std::array<const tomepeek::Cell*, 25> rows{};
        // The address of a row's first cell stands for the row; rows count from 1, the array from
        // 0.
        for (int row = 1; row <= 25; ++row)
            rows[static_cast<std::size_t>(row - 1)] = &screen.cell(row, 1);
        // Sorting brings equal addresses side by side, where adjacent_find, which compares only
        // neighbours, can see them.
        std::ranges::sort(rows);
        check(std::ranges::adjacent_find(rows) == rows.end(), "two screen rows share their cells");
    }
    return 0;
}
