// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <span>
#include <string_view>

namespace tomepeek {

inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int WINDOW_ROWS = 24;  // rows 1-24 scroll; row 25 never does

// One character cell of the colour text screen: a byte of the screen's
// character set and its attribute (blink bit, background, foreground).
struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t attribute = 0x07;
    // Both bytes at once: comparing rows is most of a page turn's diff.
    friend constexpr bool operator==(Cell a, Cell b) {
        return std::bit_cast<std::uint16_t>(a) == std::bit_cast<std::uint16_t>(b);
    }
};

using ScreenRow = std::array<Cell, SCREEN_COLUMNS>;

// 128 if the foreground is 16 or more, plus 16 x (background mod 8), plus
// foreground mod 16.
std::uint8_t attributeFor(int foreground, int background);

// An attribute's parts: foreground in bits 0-3, background in bits 4-6,
// blink in bit 7.
inline constexpr std::uint8_t BLINK_BIT = 0x80;
constexpr int attributeForeground(int attribute) {
    return attribute & 0x0F;
}
constexpr int attributeBackground(int attribute) {
    return (attribute >> 4) & 0x07;
}
constexpr bool attributeBlinks(int attribute) {
    return (attribute & BLINK_BIT) != 0;
}

// The 80x25 text screen as a model: cells, the cursor and the current
// attribute. No I/O; a terminal backend renders it. Rows and columns count
// from 1; after a character lands in column 80 the cursor column stands at 81.
class Screen {
  public:
    Screen();

    const Cell& cell(int row, int column) const;
    std::span<const Cell, SCREEN_COLUMNS> row(int row) const;
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    std::uint8_t attribute() const { return attribute_; }

    // Primitive operations; callers check ranges (see console_ops.h).
    void clear();
    void moveCursor(int row, int column);
    void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }
    // Text written as the console writes it: wrap rule, control codes,
    // line ends and scrolling of the text window.
    void writeText(std::string_view text);
    void writeLine(std::string_view text);
    // The plain teletype write used for standard output on the console:
    // CR to column 1, LF down a row (with the same scrolling), BEL rings,
    // BS steps back; every other byte shows its glyph and keeps the cell's
    // attribute.
    void writeTeletype(std::string_view bytes);

    // Change tracking for the renderer: which rows changed since the last
    // acknowledgeChanges(), and how many bells rang.
    bool rowChanged(int row) const { return changedRows_.test(static_cast<std::size_t>(row - 1)); }
    bool anyRowChanged() const { return changedRows_.any(); }
    int pendingBells() const { return pendingBells_; }
    void acknowledgeChanges();

  private:
    ScreenRow& mutableRow(int row);
    void setCell(int row, int column, Cell cell);
    void writeGlyphs(std::string_view glyphs);
    void putGlyph(std::uint8_t glyph);
    void putControl(std::uint8_t byte);
    void putTeletype(std::uint8_t byte);
    void tab();
    void moveInsideWindow(std::uint8_t control);
    void endLine();
    void lineFeed();
    void scrollWindow();
    void markChanged(int row) { changedRows_.set(static_cast<std::size_t>(row - 1)); }

    // Rows are kept in slots and reached through rowSlot_, so a scroll of
    // the text window rotates 24 indices instead of copying cells.
    std::array<ScreenRow, SCREEN_ROWS> slots_{};
    std::array<std::uint8_t, SCREEN_ROWS> rowSlot_{};
    std::bitset<SCREEN_ROWS> changedRows_;
    int pendingBells_ = 0;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    std::uint8_t attribute_ = 0x07;
};

}  // namespace tomepeek
