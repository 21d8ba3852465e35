// SPDX-License-Identifier: MIT
#include "support/test_terminal.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "console/pc_palette.h"

namespace tomepeek::test_support {
namespace {

// Plays a stream of output bytes onto a grid of cells, so tests can compare what a user would see.
// feed() passes each byte to the handler for escapes, control bytes or characters, and the
// multi-byte handlers return the index where reading goes on. Drawing uses the colours and flags
// left by earlier m sequences, which persist between calls. Unknown input is recorded in problems_
// instead of thrown, and reading continues. A sequence or character must arrive whole in one
// feed() call: one cut off at the end is recorded as a problem and the next call does not complete
// it.
constexpr std::array<int, 8> PC_OF_ANSI{0, 4, 2, 6, 1, 5, 3, 7};

// ANSI colour n (0-7) or its bright form (8-15) as this terminal's theme shows it.
int themeColour(int ansi) {
    // The low three bits pick the hue and bit 3 the brightness: 9, bright red, gives PC_OF_ANSI[1]
    // + 8 = 12.
    const int pc = PC_OF_ANSI.at(static_cast<std::size_t>(ansi & 7)) + (ansi & 8);
    return static_cast<int>(PC_PALETTE.at(static_cast<std::size_t>(pc)));
}

// xterm's 256 colours past the theme's 16: a 6x6x6 cube, then a grey ramp.
int indexedColour(int index) {
    // The product copies one level into all three channels: 232 gives 0x080808 and 255 gives
    // 0xEEEEEE.
    if (index >= 232) return (8 + 10 * (index - 232)) * 0x010101;
    constexpr std::array<int, 6> STEPS{0, 95, 135, 175, 215, 255};
    const auto step = [STEPS](int level) { return STEPS.at(static_cast<std::size_t>(level)); };
    // Needs an index of at least 16, which extendedColour ensures. 208 becomes 192, whose levels
    // 5, 2 and 0 give 0xFF8700.
    const int cube = index - 16;
    return step(cube / 36) << 16 | step(cube / 6 % 6) << 8 | step(cube % 6);
}

std::string hexByte(unsigned char byte) {
    constexpr std::string_view DIGITS = "0123456789abcdef";
    return {DIGITS[byte >> 4], DIGITS[byte & 15]};
}

}  // namespace

int TestTerminal::pcColourOf(int shown) {
    // DEFAULT_COLOUR is -1, which as an unsigned value is all ones, so it must not reach the
    // comparison with the palette.
    if (shown == DEFAULT_COLOUR) return -1;
    const auto rgb = static_cast<std::uint32_t>(shown);
    for (std::size_t colour = 0; colour < PC_PALETTE.size(); ++colour) {
        // The 256-colour cube comes within ten steps of each palette colour.
        constexpr int NEAR = 10;
        // All three channels must be near. The first entry that fits is returned, in palette
        // order.
        if (std::abs(redOf(rgb) - redOf(PC_PALETTE[colour])) <= NEAR &&
            std::abs(greenOf(rgb) - greenOf(PC_PALETTE[colour])) <= NEAR &&
            std::abs(blueOf(rgb) - blueOf(PC_PALETTE[colour])) <= NEAR) {
            return static_cast<int>(colour);
        }
    }
    return -1;
}

TestTerminal::TestTerminal(int rows, int columns, bool erasesInBackground)
    : rows_(rows),
      columns_(columns),
      erasesInBackground_(erasesInBackground),
      cells_(static_cast<std::size_t>(rows * columns)) {}

const TestTerminal::Cell& TestTerminal::at(int row, int column) const {
    // Rows and columns count from 1 and rows lie end to end: with 80 columns, row 2 column 1 is
    // index 80. Nothing checks the range here.
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

TestTerminal::Cell& TestTerminal::cellAt(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

void TestTerminal::feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            i = controlSequence(bytes, i);
        } else if (byte < 0x20 || byte == 0x7F) {
            control(byte);
            ++i;
        } else {
            i = character(bytes, i);
        }
    }
}

std::size_t TestTerminal::controlSequence(std::string_view bytes, std::size_t start) {
    if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
        problems_.push_back("escape not starting a control sequence");
        // Only the ESC is skipped, so the byte after it is read as ordinary input.
        return start + 1;
    }
    std::size_t i = start + 2;
    const bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) ++i;
    std::vector<int> parameters;
    // -1 marks an omitted parameter, so "ESC [ ; 5 H" yields -1 and 5 and means row 1, column 5.
    int value = -1;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';') {
            parameters.push_back(value);
            value = -1;
        } else {
            break;
        }
    }
    // Pushed even when no digit was read, so parameters is never empty and parameters[0] below is
    // valid.
    parameters.push_back(value);
    const std::string_view text = bytes.substr(start, i + 1 - start);
    if (i == bytes.size()) {
        problems_.push_back("unfinished control sequence");
        return i;
    }
    const auto parameter = [&](std::size_t n, int fallback) {
        return n < parameters.size() && parameters[n] > 0 ? parameters[n] : fallback;
    };
    // A cursor waiting past the last column counts as being on it; storing this value back also
    // cancels the wait.
    const int column = std::min(cursorColumn_, columns_);
    switch (privateMode ? '?' : bytes[i]) {
        case '?':
            // Other private modes set with h or l, such as the cursor's visibility, are accepted
            // without effect.
            if (bytes[i] != 'h' && bytes[i] != 'l') problems_.push_back(std::string(text));
            if (parameters[0] == 7) {
                autowrap_ = bytes[i] == 'h';
                cursorColumn_ = column;  // turning autowrap off cancels a waiting wrap
            }
            break;
        case 'H':
            cursorRow_ = std::min(parameter(0, 1), rows_);
            cursorColumn_ = std::min(parameter(1, 1), columns_);
            break;
        case 'A':
            // Vertical moves stop at the edge and never scroll, unlike a line feed.
            cursorRow_ = std::max(cursorRow_ - parameter(0, 1), 1);
            cursorColumn_ = column;
            break;
        case 'B':
            cursorRow_ = std::min(cursorRow_ + parameter(0, 1), rows_);
            cursorColumn_ = column;
            break;
        case 'C':
            cursorColumn_ = std::min(column + parameter(0, 1), columns_);
            break;
        case 'D':
            cursorColumn_ = std::max(column - parameter(0, 1), 1);
            break;
        case 'J':
            if (parameters[0] != 2) problems_.push_back(std::string(text));
            for (int row = 1; row <= rows_; ++row) erase(row, 1, columns_);
            break;
        case 'K':
            // An omitted parameter (-1) and 0 both mean from the cursor to the end of the row, the
            // cursor's own cell included.
            if (parameters[0] > 0) problems_.push_back(std::string(text));
            erase(cursorRow_, column, columns_);
            break;
        case 'm':
            selectGraphicRendition(parameters, text);
            break;
        default:
            problems_.push_back("unexpected control sequence " + std::string(text));
    }
    return i + 1;
}

void TestTerminal::selectGraphicRendition(const std::vector<int>& parameters,
                                          std::string_view text) {
    for (std::size_t at = 0; at < parameters.size(); ++at) {
        const int p = parameters[at];
        if (p <= 0) {
            foreground_ = background_ = DEFAULT_COLOUR;
            bold_ = reverse_ = blink_ = false;
        } else if (p == 1 || p == 22) {
            bold_ = p == 1;
        } else if (p == 5 || p == 25) {
            blink_ = p == 5;
        } else if (p == 7 || p == 27) {
            reverse_ = p == 7;
        } else if (p >= 30 && p <= 37) {
            foreground_ = themeColour(p - 30);
        } else if (p >= 90 && p <= 97) {
            foreground_ = themeColour(p - 90 + 8);
        } else if (p >= 40 && p <= 47) {
            background_ = themeColour(p - 40);
        } else if (p >= 100 && p <= 107) {
            background_ = themeColour(p - 100 + 8);
        } else if (p == 38) {
            // extendedColour advances `at` over what it reads: in 38;2;1;2;3;1 it goes from 0 to
            // 4, and the loop then reads the final 1 as bold.
            foreground_ = extendedColour(parameters, at, text);
        } else if (p == 48) {
            background_ = extendedColour(parameters, at, text);
        } else {
            problems_.push_back("unexpected rendition in " + std::string(text));
        }
    }
}

int TestTerminal::extendedColour(const std::vector<int>& parameters, std::size_t& at,
                                 std::string_view text) {
    const auto value = [&](std::size_t offset) {
        return at + offset < parameters.size() ? parameters[at + offset] : -1;
    };
    const auto inByte = [](int v) { return v >= 0 && v <= 255; };
    if (value(1) == 5 && inByte(value(2))) {
        const int index = value(2);
        at += 2;
        // The two parameters are already consumed here, so renditions after a refused theme colour
        // still apply.
        if (index < 16) {
            problems_.push_back("theme colour in " + std::string(text));
            return DEFAULT_COLOUR;
        }
        return indexedColour(index);
    }
    if (value(1) == 2 && inByte(value(2)) && inByte(value(3)) && inByte(value(4))) {
        const int rgb = value(2) << 16 | value(3) << 8 | value(4);
        at += 4;
        return rgb;
    }
    problems_.push_back("malformed colour in " + std::string(text));
    // The length of a malformed colour is unknown, so the remaining parameters are dropped rather
    // than misread as renditions.
    at = parameters.size();
    return DEFAULT_COLOUR;
}

void TestTerminal::erase(int row, int fromColumn, int toColumn) {
    // Erased cells are never reversed; with bce they take the background.
    Cell blank;
    if (erasesInBackground_) blank.background = background_;
    for (int column = fromColumn; column <= toColumn; ++column) cellAt(row, column) = blank;
}

std::size_t TestTerminal::character(std::string_view bytes, std::size_t start) {
    const auto lead = static_cast<unsigned char>(bytes[start]);
    std::size_t length = 1;
    char32_t value = lead;
    // The smallest value that needs this length; anything below it is an overlong form. E0 80 80
    // decodes to 0, under 0x800, and is refused.
    char32_t minimum = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else if (lead >= 0xE0) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0x80) {
        problems_.push_back("bad UTF-8 lead byte 0x" + hexByte(lead));
        return start + 1;
    }
    if (start + length > bytes.size()) {
        problems_.push_back("truncated UTF-8");
        return bytes.size();
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[start + k]);
        if ((next & 0xC0) != 0x80) {
            problems_.push_back("bad UTF-8 continuation");
            // Resumes at the offending byte, not after the expected length, so an ESC that
            // interrupts a character still starts its sequence.
            return start + k;
        }
        // Each continuation byte adds six bits: E2 96 88 goes 0x2, 0x96, 0x2588.
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        problems_.push_back("ill-formed UTF-8");
    } else if (value >= 0x80 && value < 0xA0) {
        problems_.push_back("C1 control as UTF-8");
    } else {
        put(value);
    }
    return start + length;
}

void TestTerminal::control(unsigned char byte) {
    switch (byte) {
        case 0x07:
            ++bells_;
            break;
        case '\r':
            cursorColumn_ = 1;
            break;
        case '\n':
            lineFeed();
            break;
        case '\b':
            // Clamped before stepping back: waiting at 81 of 80 columns, a backspace leads to 79,
            // not 80.
            cursorColumn_ = std::max(std::min(cursorColumn_, columns_) - 1, 1);
            break;
        default:
            problems_.push_back("control byte 0x" + hexByte(byte));
    }
}

void TestTerminal::lineFeed() {
    if (cursorRow_ < rows_) {
        ++cursorRow_;
        return;
    }
    // Whatever scrolls, the renderer never asks for it: a line leaves the top.
    ++scrolled_;
    // Dropping the first row and appending a blank one keeps the size at rows times columns; the
    // cursor stays on the bottom row.
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    Cell blank;
    if (erasesInBackground_) blank.background = background_;
    cells_.insert(cells_.end(), static_cast<std::size_t>(columns_), blank);
}

void TestTerminal::put(char32_t character) {
    // The wrap put off by the previous character happens only now, so filling the bottom right
    // cell does not scroll by itself.
    if (cursorColumn_ > columns_) {
        cursorColumn_ = 1;
        lineFeed();
    }
    Cell& cell = cellAt(cursorRow_, cursorColumn_);
    cell.character = character;
    cell.foreground = foreground_;
    cell.background = background_;
    cell.bold = bold_;
    cell.reverse = reverse_;
    cell.blink = blink_;
    if (cursorColumn_ < columns_) {
        ++cursorColumn_;
    } else if (autowrap_) {
        cursorColumn_ = columns_ + 1;
    }
}

}  // namespace tomepeek::test_support
