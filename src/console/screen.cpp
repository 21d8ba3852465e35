#include "console/screen.h"

#include <algorithm>
#include <bit>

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

// The codes writeText acts on instead of showing them.
constexpr std::uint32_t CONTROL_CODES = 1U << BELL | 1U << TAB | 1U << LINE_FEED | 1U << HOME |
                                        1U << FORM_FEED | 1U << CARRIAGE_RETURN |
                                        1U << CURSOR_RIGHT | 1U << CURSOR_LEFT | 1U << CURSOR_UP |
                                        1U << CURSOR_DOWN;

bool isControl(std::uint8_t byte) {
    return byte < 32 && ((CONTROL_CODES >> byte) & 1U) != 0;
}

// The smallest byte of a text; of a whole record, with a loop the compiler
// can lay out for exactly that length.
std::uint8_t lowestByte(std::string_view text) {
    const auto lowest = [](const char* bytes, std::size_t size) {
        std::uint8_t found = 0xFF;
        for (std::size_t at = 0; at < size; ++at) {
            found = std::min(found, static_cast<std::uint8_t>(bytes[at]));
        }
        return found;
    };
    if (text.size() == SCREEN_COLUMNS) return lowest(text.data(), SCREEN_COLUMNS);
    return lowest(text.data(), text.size());
}

// Most texts (a record of plain text) hold no byte below 32, which a loop
// without branches finds out many bytes to an instruction.
bool holdsControl(std::string_view text) {
    if (lowestByte(text) >= 32) return false;
    return std::ranges::any_of(text,
                               [](char c) { return isControl(static_cast<std::uint8_t>(c)); });
}

// A cell as one 16-bit word, which may alias a Cell: row stores and
// comparisons then run many cells to an instruction.
using CellWord [[gnu::may_alias]] = std::uint16_t;
static_assert(sizeof(Cell) == sizeof(CellWord) && alignof(Cell) == alignof(CellWord));
constexpr CellWord wordOf(Cell cell) {
    return std::bit_cast<CellWord>(cell);
}

// Glyphs into consecutive cells in one attribute; whether any cell changed.
// A whole row, as a record is, gets a loop laid out for exactly that length.
bool storeGlyphs(Cell* target, std::string_view glyphs, std::uint8_t attribute) {
    const CellWord withAttribute = wordOf(Cell{0, attribute});
    constexpr int glyphShift = wordOf(Cell{1, 0}) == 1 ? 0 : 8;
    auto* words = reinterpret_cast<CellWord*>(target);
    const auto store = [&](std::size_t size) {
        CellWord differs = 0;
        for (std::size_t at = 0; at < size; ++at) {
            const auto glyph = static_cast<std::uint8_t>(glyphs[at]);
            const auto word = static_cast<CellWord>(withAttribute | glyph << glyphShift);
            differs = static_cast<CellWord>(differs | (words[at] ^ word));
            words[at] = word;
        }
        return differs != 0;
    };
    if (glyphs.size() == SCREEN_COLUMNS) return store(SCREEN_COLUMNS);
    return store(glyphs.size());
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
    if (!holdsControl(text)) {
        writeGlyphs(text);
        return;
    }
    std::size_t next = 0;
    while (next < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[next]);
        if (isControl(byte)) {
            putControlOrGlyph(byte);
            ++next;
            continue;
        }
        std::size_t end = next;
        while (end < text.size() && !isControl(static_cast<std::uint8_t>(text[end]))) ++end;
        writeGlyphs(text.substr(next, end - next));
        next = end;
    }
}

// A run of glyphs goes into its rows a row's part at a time: a page of
// records is mostly such runs, and a long page writes every one of them.
void Screen::writeGlyphs(std::string_view glyphs) {
    while (!glyphs.empty()) {
        if (cursorColumn_ >= PAST_LAST_COLUMN) endLine();
        const auto room = static_cast<std::size_t>(PAST_LAST_COLUMN - cursorColumn_);
        const std::size_t count = std::min(room, glyphs.size());
        Cell* target = mutableRow(cursorRow_).data() + index(cursorColumn_);
        if (storeGlyphs(target, glyphs.substr(0, count), attribute_)) markChanged(cursorRow_);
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

void Screen::putControlOrGlyph(std::uint8_t byte) {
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
        case CURSOR_DOWN:
            moveInsideWindow(byte);
            break;
        default:
            putGlyph(byte);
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
