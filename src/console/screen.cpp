// SPDX-License-Identifier: MIT
#include "console/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

namespace tomepeek {

namespace {

constexpr std::uint8_t BELL = 7;
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::uint8_t TAB = 9;
constexpr std::uint8_t LINE_FEED = 10;
constexpr std::uint8_t HOME = 11;
constexpr std::uint8_t FORM_FEED = 12;
constexpr std::uint8_t CARRIAGE_RETURN = 13;
constexpr std::uint8_t CURSOR_RIGHT = 28;
constexpr std::uint8_t CURSOR_LEFT = 29;
constexpr std::uint8_t CURSOR_UP = 30;
constexpr std::uint8_t CURSOR_DOWN = 31;
constexpr int TAB_WIDTH = 8;
constexpr int PAST_LAST_COLUMN = SCREEN_COLUMNS + 1;

std::size_t index(int fromOne) {
    return static_cast<std::size_t>(fromOne - 1);
}

// The codes writeText acts on instead of showing them; every other byte,
// zero included, shows its glyph.
constexpr auto CONTROL_CODES =
    std::to_array<std::uint8_t>({BELL, TAB, LINE_FEED, HOME, FORM_FEED, CARRIAGE_RETURN,
                                 CURSOR_RIGHT, CURSOR_LEFT, CURSOR_UP, CURSOR_DOWN});

constexpr auto CONTROL_TABLE = [] {
    std::array<bool, 256> table{};
    for (const std::uint8_t code : CONTROL_CODES) table[code] = true;
    return table;
}();

bool isControl(char byte) {
    return CONTROL_TABLE[static_cast<std::uint8_t>(byte)];
}

// A loop over `size` bytes, laid out for exactly a row's length when it is
// one, as every record is: that saves 1,600 instructions of a numbered page
// turn, whose target of 30,000 it would otherwise miss. Both lengths give the
// same result (the screen tests write records whole and in pieces).
template <typename Loop>
auto atRowLength(std::size_t size, Loop loop) {
    return size == SCREEN_COLUMNS ? loop(SCREEN_COLUMNS) : loop(size);
}

// The codes lie between the lowest and the highest of them. A text with no
// byte in between, such as a record of text or one of zeros past the file's
// end, holds none: a loop without branches finds that out many bytes to an
// instruction.
constexpr std::uint8_t LOWEST_CONTROL = std::ranges::min(CONTROL_CODES);
constexpr std::uint8_t CONTROL_RANGE = std::ranges::max(CONTROL_CODES) - LOWEST_CONTROL;

bool mayHoldControl(std::string_view text) {
    return atRowLength(text.size(), [&](std::size_t size) {
        std::uint8_t nearest = 0xFF;
        for (std::size_t at = 0; at < size; ++at) {
            nearest = std::min(nearest, static_cast<std::uint8_t>(text[at] - LOWEST_CONTROL));
        }
        return nearest <= CONTROL_RANGE;
    });
}

// How many bytes of a text come before its first control code.
std::size_t glyphRunLength(std::string_view text) {
    if (!mayHoldControl(text)) return text.size();
    return static_cast<std::size_t>(std::ranges::find_if(text, isControl) - text.begin());
}

// A cell as one 16-bit word, which may alias a Cell. Stored as a Cell, a
// cell becomes two byte stores and the loop one cell to a step (some 13,000
// instructions more per page turn); as a word, many cells to an instruction.
using CellWord [[gnu::may_alias]] = std::uint16_t;
static_assert(sizeof(Cell) == sizeof(CellWord) && alignof(Cell) == alignof(CellWord));
constexpr CellWord wordOf(Cell cell) {
    return std::bit_cast<CellWord>(cell);
}

// Glyphs into consecutive cells in one attribute; whether any cell changed.
bool storeGlyphs(std::span<Cell> cells, std::string_view glyphs, std::uint8_t attribute) {
    const CellWord withAttribute = wordOf(Cell{0, attribute});
    constexpr int GLYPH_SHIFT = wordOf(Cell{1, 0}) == 1 ? 0 : 8;
    auto* words = reinterpret_cast<CellWord*>(cells.data());
    return atRowLength(glyphs.size(), [&](std::size_t size) {
        CellWord differs = 0;
        for (std::size_t at = 0; at < size; ++at) {
            const auto glyph = static_cast<std::uint8_t>(glyphs[at]);
            const auto word = static_cast<CellWord>(withAttribute | glyph << GLYPH_SHIFT);
            differs = static_cast<CellWord>(differs | (words[at] ^ word));
            words[at] = word;
        }
        return differs != 0;
    });
}

}  // namespace

std::uint8_t attributeFor(int foreground, int background) {
    const int blink = foreground >= 16 ? 128 : 0;
    return static_cast<std::uint8_t>(blink + 16 * (background % 8) + foreground % 16);
}

Screen::Screen() {
    for (std::size_t slot = 0; slot < rowSlot_.size(); ++slot) {
        rowSlot_[slot] = static_cast<std::uint8_t>(slot);
    }
}

const Cell& Screen::cell(int row, int column) const {
    return slots_[rowSlot_[index(row)]][index(column)];
}

std::span<const Cell, SCREEN_COLUMNS> Screen::row(int row) const {
    return slots_[rowSlot_[index(row)]];
}

ScreenRow& Screen::mutableRow(int row) {
    return slots_[rowSlot_[index(row)]];
}

void Screen::setCell(int row, int column, Cell cell) {
    Cell& target = mutableRow(row)[index(column)];
    if (target == cell) return;
    target = cell;
    markChanged(row);
}

void Screen::clear() {
    const Cell blank{' ', attribute_};
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) setCell(row, column, blank);
    }
    cursorRow_ = 1;
    cursorColumn_ = 1;
}

void Screen::moveCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Screen::writeText(std::string_view text) {
    const auto columnsLeft = static_cast<std::size_t>(PAST_LAST_COLUMN - cursorColumn_);
    if (!text.empty() && cursorColumn_ != 1 && text.size() > columnsLeft) endLine();
    while (!text.empty()) {
        const std::size_t run = glyphRunLength(text);
        writeGlyphs(text.substr(0, run));
        if (run == text.size()) return;
        putControl(static_cast<std::uint8_t>(text[run]));
        text.remove_prefix(run + 1);
    }
}

// A run of glyphs goes into its rows a row's part at a time: a page of
// records is mostly such runs, and a long page writes every one of them.
void Screen::writeGlyphs(std::string_view glyphs) {
    while (!glyphs.empty()) {
        if (cursorColumn_ >= PAST_LAST_COLUMN) endLine();
        const auto room = static_cast<std::size_t>(PAST_LAST_COLUMN - cursorColumn_);
        const std::size_t count = std::min(room, glyphs.size());
        const auto cells = std::span(mutableRow(cursorRow_)).subspan(index(cursorColumn_), count);
        if (storeGlyphs(cells, glyphs.substr(0, count), attribute_)) markChanged(cursorRow_);
        cursorColumn_ += static_cast<int>(count);
        glyphs.remove_prefix(count);
    }
}

void Screen::writeLine(std::string_view text) {
    writeText(text);
    endLine();
}

void Screen::writeTeletype(std::string_view bytes) {
    for (const char byte : bytes) putTeletype(static_cast<std::uint8_t>(byte));
}

void Screen::acknowledgeChanges() {
    changedRows_.reset();
    pendingBells_ = 0;
}

void Screen::putGlyph(std::uint8_t glyph) {
    if (cursorColumn_ >= PAST_LAST_COLUMN) endLine();
    setCell(cursorRow_, cursorColumn_, Cell{glyph, attribute_});
    ++cursorColumn_;
}

void Screen::putControl(std::uint8_t byte) {
    switch (byte) {
        case BELL:
            ++pendingBells_;
            break;
        case TAB:
            tab();
            break;
        case LINE_FEED:
        case CARRIAGE_RETURN:
            endLine();
            break;
        case HOME:
            moveCursor(1, 1);
            break;
        case FORM_FEED:
            clear();
            break;
        case CURSOR_RIGHT:
        case CURSOR_LEFT:
        case CURSOR_UP:
        default:
            moveInsideWindow(byte);
    }
}

void Screen::putTeletype(std::uint8_t byte) {
    switch (byte) {
        case BELL:
            ++pendingBells_;
            break;
        case BACKSPACE:
            if (cursorColumn_ > 1) --cursorColumn_;
            break;
        case LINE_FEED:
            lineFeed();
            break;
        case CARRIAGE_RETURN:
            cursorColumn_ = 1;
            break;
        default:
            if (cursorColumn_ >= PAST_LAST_COLUMN) endLine();
            setCell(cursorRow_, cursorColumn_,
                    Cell{byte, mutableRow(cursorRow_)[index(cursorColumn_)].attribute});
            ++cursorColumn_;
    }
}

// Tab stops are columns 9, 17, ..., 73 and the end of the row. The blanks go
// through the ordinary character path, so a tab in the column-81 state first
// ends the line and then fills columns 1-8 of the next row.
void Screen::tab() {
    do {
        putGlyph(' ');
    } while ((cursorColumn_ - 1) % TAB_WIDTH != 0);
}

// The cursor keys stop at the window's edges rather than wrap or scroll.
// Up from row 25 enters the window at row 24; down never leaves it. Left from
// the column-81 state lands on column 80; right leaves that state alone.
void Screen::moveInsideWindow(std::uint8_t control) {
    switch (control) {
        case CURSOR_RIGHT:
            if (cursorColumn_ < SCREEN_COLUMNS) ++cursorColumn_;
            break;
        case CURSOR_LEFT:
            if (cursorColumn_ > 1) --cursorColumn_;
            break;
        case CURSOR_UP:
            if (cursorRow_ > 1) cursorRow_ = std::min(cursorRow_ - 1, WINDOW_ROWS);
            break;
        default:
            if (cursorRow_ < WINDOW_ROWS) ++cursorRow_;
    }
}

void Screen::endLine() {
    lineFeed();
    cursorColumn_ = 1;
}

void Screen::lineFeed() {
    if (cursorRow_ >= WINDOW_ROWS) {
        scrollWindow();
        cursorRow_ = WINDOW_ROWS;
    } else {
        ++cursorRow_;
    }
}

void Screen::scrollWindow() {
    const std::uint8_t top = rowSlot_[0];
    std::copy(rowSlot_.begin() + 1, rowSlot_.begin() + WINDOW_ROWS, rowSlot_.begin());
    rowSlot_[WINDOW_ROWS - 1] = top;
    mutableRow(WINDOW_ROWS).fill(Cell{' ', attribute_});
    changedRows_ |= std::bitset<SCREEN_ROWS>((1UL << WINDOW_ROWS) - 1);
}

}  // namespace tomepeek
