// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tomepeek::test_support {

// A small terminal emulator that understands exactly what the renderer may
// send (CSI H, A, B, C, D, J, K, m, h, l; BEL, CR, LF, BS; printable UTF-8),
// and records anything else as a problem. Autowrap is on until CSI ? 7 l,
// as in terminals whose entries have am and xenl: the cursor waits past the
// last column and wraps with the next character. LF keeps the column.
// Colours are kept as what they show (0xRRGGBB); its theme for the sixteen
// numbered colours is the PC's palette.
class TestTerminal {
  public:
    static constexpr int DEFAULT_COLOUR = -1;

    struct Cell {
        char32_t character = U' ';
        int foreground = DEFAULT_COLOUR;  // 0xRRGGBB
        int background = DEFAULT_COLOUR;
        bool bold = false;
        bool reverse = false;
        bool blink = false;
    };

    // The PC colour that a shown colour stands for: the palette's nearest,
    // when it is near enough to be taken for it; -1 otherwise.
    static int pcColourOf(int shown);

    TestTerminal(int rows, int columns, bool erasesInBackground = true);

    void feed(std::string_view bytes);

    const Cell& at(int row, int column) const;
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return std::min(cursorColumn_, columns_); }
    // Lines that left the screen at its top.
    int scrolled() const { return scrolled_; }
    int bells() const { return bells_; }
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    std::size_t controlSequence(std::string_view bytes, std::size_t start);
    std::size_t character(std::string_view bytes, std::size_t start);
    void selectGraphicRendition(const std::vector<int>& parameters, std::string_view text);
    // The colour of an extended (38/48) rendition at parameters[at]; moves
    // `at` past it. DEFAULT_COLOUR, with a problem recorded, when malformed.
    int extendedColour(const std::vector<int>& parameters, std::size_t& at, std::string_view text);
    void erase(int row, int fromColumn, int toColumn);
    void control(unsigned char byte);
    void lineFeed();
    void put(char32_t character);
    Cell& cellAt(int row, int column);

    int rows_;
    int columns_;
    bool erasesInBackground_;
    bool autowrap_ = true;
    int scrolled_ = 0;
    std::vector<Cell> cells_;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;             // columns_ + 1: waiting past the last column
    int foreground_ = DEFAULT_COLOUR;  // 0xRRGGBB
    int background_ = DEFAULT_COLOUR;
    bool bold_ = false;
    bool reverse_ = false;
    bool blink_ = false;
    int bells_ = 0;
    std::vector<std::string> problems_;
};

}  // namespace tomepeek::test_support
