#include "support/test_terminal.h"

#include <array>

namespace tomepeek::test_support {
namespace {

constexpr std::array<int, 8> PC_OF_ANSI{0, 4, 2, 6, 1, 5, 3, 7};

std::string hexByte(unsigned char byte) {
    constexpr std::string_view digits = "0123456789abcdef";
    return {digits[byte >> 4], digits[byte & 15]};
}

}  // namespace

TestTerminal::TestTerminal(int rows, int columns, bool erasesInBackground)
    : rows_(rows),
      columns_(columns),
      erasesInBackground_(erasesInBackground),
      cells_(static_cast<std::size_t>(rows * columns)) {}

const TestTerminal::Cell& TestTerminal::at(int row, int column) const {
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
        } else if (byte == 0x07) {
            ++bells_;
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            problems_.push_back("control byte 0x" + hexByte(byte));
            ++i;
        } else {
            i = character(bytes, i);
        }
    }
}

std::size_t TestTerminal::controlSequence(std::string_view bytes, std::size_t start) {
    if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
        problems_.push_back("escape not starting a control sequence");
        return start + 1;
    }
    std::size_t i = start + 2;
    const bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) ++i;
    std::vector<int> parameters;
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
    parameters.push_back(value);
    const std::string_view text = bytes.substr(start, i + 1 - start);
    if (i == bytes.size()) {
        problems_.push_back("unfinished control sequence");
        return i;
    }
    const auto parameter = [&](std::size_t n, int fallback) {
        return n < parameters.size() && parameters[n] > 0 ? parameters[n] : fallback;
    };
    switch (privateMode ? '?' : bytes[i]) {
        case '?':
            if (bytes[i] != 'h' && bytes[i] != 'l') problems_.push_back(std::string(text));
            break;
        case 'H':
            cursorRow_ = std::min(parameter(0, 1), rows_);
            cursorColumn_ = std::min(parameter(1, 1), columns_);
            break;
        case 'J':
            if (parameters[0] != 2) problems_.push_back(std::string(text));
            for (int row = 1; row <= rows_; ++row) erase(row, 1, columns_);
            break;
        case 'K':
            if (parameters[0] > 0) problems_.push_back(std::string(text));
            erase(cursorRow_, cursorColumn_, columns_);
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
    for (const int p : parameters) {
        if (p <= 0) {
            foreground_ = background_ = DEFAULT_COLOUR;
            bold_ = blink_ = false;
        } else if (p == 1 || p == 22) {
            bold_ = p == 1;
        } else if (p == 5 || p == 25) {
            blink_ = p == 5;
        } else if (p >= 30 && p <= 37) {
            foreground_ = p - 30;
        } else if (p >= 90 && p <= 97) {
            foreground_ = p - 90 + 8;
        } else if (p >= 40 && p <= 47) {
            background_ = p - 40;
        } else {
            problems_.push_back("unexpected rendition in " + std::string(text));
        }
    }
}

void TestTerminal::erase(int row, int fromColumn, int toColumn) {
    Cell blank;
    if (erasesInBackground_ && background_ != DEFAULT_COLOUR) {
        blank.background = PC_OF_ANSI[static_cast<std::size_t>(background_)];
    }
    for (int column = fromColumn; column <= toColumn; ++column) cellAt(row, column) = blank;
}

std::size_t TestTerminal::character(std::string_view bytes, std::size_t start) {
    const auto lead = static_cast<unsigned char>(bytes[start]);
    std::size_t length = 1;
    char32_t value = lead;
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
            return start + k;
        }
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

void TestTerminal::put(char32_t character) {
    Cell& cell = cellAt(cursorRow_, cursorColumn_);
    cell.character = character;
    if (foreground_ == DEFAULT_COLOUR) {
        cell.foreground = DEFAULT_COLOUR;
    } else {
        cell.foreground = PC_OF_ANSI[static_cast<std::size_t>(foreground_ & 7)] +
                          (foreground_ >= 8 || bold_ ? 8 : 0);
    }
    cell.background = background_ == DEFAULT_COLOUR
                          ? DEFAULT_COLOUR
                          : PC_OF_ANSI[static_cast<std::size_t>(background_)];
    cell.blink = blink_;
    // Autowrap is off: the last column takes every further character.
    if (cursorColumn_ < columns_) ++cursorColumn_;
}

}  // namespace tomepeek::test_support
