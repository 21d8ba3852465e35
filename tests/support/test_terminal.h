#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tomepeek::test_support {

// A small terminal emulator that understands exactly what the renderer may
// send (CSI H, J, K, m, h, l; BEL; printable UTF-8) with autowrap off, and
// records anything else as a problem. Colours are kept as PC colour numbers
// so a cell can be compared with the screen model.
class TestTerminal {
  public:
    static constexpr int DEFAULT_COLOUR = -1;

    struct Cell {
        char32_t character = U' ';
        int foreground = DEFAULT_COLOUR;  // PC colour 0-15
        int background = DEFAULT_COLOUR;  // PC colour 0-7
        bool blink = false;
    };

    TestTerminal(int rows, int columns, bool erasesInBackground = true);

    void feed(std::string_view bytes);

    const Cell& at(int row, int column) const;
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    int bells() const { return bells_; }
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    std::size_t controlSequence(std::string_view bytes, std::size_t start);
    std::size_t character(std::string_view bytes, std::size_t start);
    void selectGraphicRendition(const std::vector<int>& parameters, std::string_view text);
    void erase(int row, int fromColumn, int toColumn);
    void put(char32_t character);
    Cell& cellAt(int row, int column);

    int rows_;
    int columns_;
    bool erasesInBackground_;
    std::vector<Cell> cells_;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int foreground_ = DEFAULT_COLOUR;  // ANSI 0-7, or 8-15 for 90-97
    int background_ = DEFAULT_COLOUR;
    bool bold_ = false;
    bool blink_ = false;
    int bells_ = 0;
    std::vector<std::string> problems_;
};

}  // namespace tomepeek::test_support
