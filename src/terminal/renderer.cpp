#include "terminal/renderer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "console/glyph_text.h"
#include "console/pc_palette.h"
#include "terminal/cursor_address.h"
#include "terminal/row_diff.h"

namespace tomepeek {
namespace {

// PC colour number (0-7) to ANSI colour number: the PC counts blue, green,
// red as bits 0, 1, 2; ANSI counts red, green, blue.
constexpr std::array<int, 8> ANSI_OF_PC{0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour entry nearest each palette colour. 16-231 are a 6x6x6 cube
// with these steps, 232-255 a grey ramp 8 + 10k; 0-15 are the terminal's
// theme colours, so never taken.
constexpr std::array<int, 6> CUBE_STEPS{0, 95, 135, 175, 215, 255};

constexpr std::uint32_t indexedColour(int index) {
    if (index >= 232) return static_cast<std::uint32_t>(8 + 10 * (index - 232)) * 0x010101U;
    const int cube = index - 16;
    const auto step = [](int level) {
        return static_cast<std::uint32_t>(CUBE_STEPS.at(static_cast<std::size_t>(level)));
    };
    return step(cube / 36) << 16 | step(cube / 6 % 6) << 8 | step(cube % 6);
}

constexpr int squaredDistance(std::uint32_t a, std::uint32_t b) {
    const int red = redOf(a) - redOf(b);
    const int green = greenOf(a) - greenOf(b);
    const int blue = blueOf(a) - blueOf(b);
    return red * red + green * green + blue * blue;
}

constexpr std::array<int, 16> nearestIndexedColours() {
    std::array<int, 16> nearest{};
    for (std::size_t colour = 0; colour < nearest.size(); ++colour) {
        int best = 16;
        for (int index = 17; index < 256; ++index) {
            if (squaredDistance(indexedColour(index), PC_PALETTE.at(colour)) <
                squaredDistance(indexedColour(best), PC_PALETTE.at(colour))) {
                best = index;
            }
        }
        nearest.at(colour) = best;
    }
    return nearest;
}

constexpr std::array<int, 16> INDEXED_OF_PC = nearestIndexedColours();

constexpr int foregroundOf(int attribute) {
    return attribute & 0x0F;
}
constexpr int backgroundOf(int attribute) {
    return (attribute >> 4) & 0x07;
}
constexpr bool blinks(int attribute) {
    return (attribute & 0x80) != 0;
}

// Without colour, the mono attributes stand in for what the colours meant:
// reverse video for the light grey background (the status line), bold for
// the bright foregrounds.
constexpr bool reversed(int attribute) {
    return backgroundOf(attribute) == colour::lightGrey;
}
constexpr bool bold(int attribute) {
    return foregroundOf(attribute) >= 8;
}

// A glyph's bytes in a fixed four-byte slot (UTF-8 of the PC's glyphs takes
// at most three), so that a run is copied with one fixed-size store per cell.
struct PackedGlyph {
    std::array<char, 4> bytes{};
    std::uint32_t size = 0;
};
using PackedGlyphs = std::array<PackedGlyph, 256>;

PackedGlyphs packed(const GlyphTable& glyphs) {
    PackedGlyphs table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte].size =
            static_cast<std::uint32_t>(std::min(glyphs[byte].size(), table[byte].bytes.size()));
        std::copy_n(glyphs[byte].begin(), table[byte].size, table[byte].bytes.begin());
    }
    return table;
}

const PackedGlyphs& packedGlyphs(bool utf8) {
    static const std::array<PackedGlyphs, 2> tables{packed(glyphTable(false)),
                                                    packed(glyphTable(true))};
    return tables[utf8 ? 1 : 0];
}

// Two cells as one 16-bit compare.
bool sameCell(const Cell& a, const Cell& b) {
    return std::bit_cast<std::uint16_t>(a) == std::bit_cast<std::uint16_t>(b);
}

bool isBlank(const Cell& cell) {
    return cell.glyph == ' ' || cell.glyph == 0;
}

constexpr int NO_WAY = 1 << 20;

int digitsOf(int value) {
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
}

// A relative move (CUU, CUD, CUF, CUB) by n: the count is left out when 1.
int relativeMoveLength(int n) {
    return n == 1 ? 3 : 3 + digitsOf(n);
}

// CUP with the parameters that are 1 left out.
int ecmaAddressLength(int row, int column) {
    if (column == 1) return row == 1 ? 3 : 3 + digitsOf(row);
    return 4 + (row == 1 ? 0 : digitsOf(row)) + digitsOf(column);
}

// How the cursor gets from where it is to a cell: the steps of a path,
// costed before anything is written.
struct CursorPath {
    enum class Along : std::uint8_t { none, forward, backspaces, backward, rewrite };
    bool absolute = true;
    bool returnFirst = false;  // CR LF out of the column past the last one
    bool lineFeeds = false;    // down by LF rather than CUD
    bool carriageReturn = false;
    Along along = Along::none;
    std::int8_t down = 0;    // rows down (< 0: up)
    std::uint8_t count = 0;  // columns forward, back, or rewritten (those before the target)
    int length = NO_WAY;
};

// A frame's bytes gather here and go to the string a few kilobytes at a
// time: most pieces are a few bytes, for which a string's append costs
// more than the copy.
class Output {
  public:
    explicit Output(std::string& out) : out_(out) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { flush(); }

    void put(char c) {
        if (used_ == buffer_.size()) flush();
        buffer_[used_++] = c;
    }
    void put(std::string_view text) {
        if (text.size() > buffer_.size() - used_) {
            flush();
            if (text.size() > buffer_.size()) {
                out_ += text;
                return;
            }
        }
        std::memcpy(buffer_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void put(std::size_t count, char c) {
        if (count > buffer_.size()) {
            flush();
            out_.append(count, c);
            return;
        }
        char* at = claim(count);
        for (std::size_t n = 0; n < count; ++n) at[n] = c;  // a few LF or BS
        used_ += count;
    }
    // Room for `bytes` more, written straight through the pointer; commit
    // then takes the end of what was written.
    char* claim(std::size_t bytes) {
        if (buffer_.size() - used_ < bytes) flush();
        return buffer_.data() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    void putNumber(int value) {
        if (buffer_.size() - used_ < 11) flush();
        const auto result =
            std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value);
        used_ = static_cast<std::size_t>(result.ptr - buffer_.data());
    }
    // Where a piece that must go out as one string (a terminfo address) is put.
    std::string& flushed() {
        flush();
        return out_;
    }
    void flush() {
        out_.append(buffer_.data(), used_);
        used_ = 0;
    }

  private:
    std::string& out_;
    std::array<char, 4096> buffer_;
    std::size_t used_ = 0;
};

// A buffer for one SGR's parameters, built before it is known whether the
// changes alone or a reset and everything are shorter.
class Parameters {
  public:
    void add(int value) {
        if (length_ > 0) text_[length_++] = ';';
        const auto result =
            std::to_chars(text_.data() + length_, text_.data() + text_.size(), value);
        length_ = static_cast<std::size_t>(result.ptr - text_.data());
    }
    std::size_t size() const { return length_; }
    std::string_view text() const { return {text_.data(), length_}; }

  private:
    std::array<char, 64> text_{};
    std::size_t length_ = 0;
};

// One frame's output. Every byte of a cell goes out through the glyph
// table; the only other bytes are the capability strings and the sequences
// built here.
class FrameWriter {
  public:
    FrameWriter(const Screen& model, TerminalState& state, const TerminalCapabilities& capabilities,
                std::string& out)
        : model_(model),
          state_(state),
          caps_(capabilities),
          out_(out),
          packed_(packedGlyphs(capabilities.utf8)),
          height_(std::clamp(state.rows, 0, SCREEN_ROWS)),
          width_(std::clamp(state.columns, 0, SCREEN_COLUMNS)),
          ecmaMoves_(capabilities.ecmaCursorMoves),
          lineFeeds_(capabilities.ecmaCursorMoves && !state.lineFeedReturns),
          wraps_(capabilities.marginWraps),
          erases_(!capabilities.clearToEndOfLine.empty() && width_ == state.columns && width_ > 0) {
    }

    int height() const { return height_; }
    int width() const { return width_; }
    void put(std::string_view bytes) { out_.put(bytes); }

    // The whole terminal cleared. Where clearing gives the model's blanks up
    // to its edges, it is cleared in the attribute most blank cells of the
    // model have, so that those cells need nothing more; else in the default
    // colours, and every cell is painted.
    void clearAll() {
        out_.put(caps_.resetAttributes);
        state_.currentAttribute = TerminalState::PLAIN_RENDITION;
        const int blank = clearsToTheModelsEdges() ? commonestErasableBlank() : -1;
        if (blank >= 0) setAttribute(blank);
        out_.put(caps_.clearScreen);
        state_.cursorRow = 1;
        state_.cursorColumn = 1;
        for (ScreenRow& row : state_.shown) {
            row.fill(Cell{' ', static_cast<std::uint8_t>(blank >= 0 ? blank : 0)});
        }
        clearedKnown_ = blank >= 0;
    }
    bool clearedKnown() const { return clearedKnown_; }

    void paintRow(int row, bool everything) {
        const auto cells = model_.row(row);
        ScreenRow& shown = state_.shown[static_cast<std::size_t>(row - 1)];
        const ChangedSpan span =
            everything ? ChangedSpan{1, width_} : changedSpan(cells, shown, width_);
        if (span.first > span.last) return;
        const Dirty dirty{cells.data(), shown.data(), everything};

        const int eraseFrom = erasableTail(cells, span.first, span.last, dirty);
        const int end = std::min(span.last + 1, eraseFrom);
        for (int column = span.first; column < end;) {
            if (!dirty(column)) {
                ++column;
                continue;
            }
            const std::uint8_t attribute = cells[static_cast<std::size_t>(column - 1)].attribute;
            const int stop = runEnd(cells, column, end, attribute, dirty);
            // The last cell of the terminal's last row, with autowrap on, is
            // written with autowrap off: a terminal that wraps at once would
            // scroll. Turning autowrap off may cancel a pending wrap, so the
            // cursor must not be left to wrap into that cell.
            const bool corner = wraps_ && row == state_.rows && stop - 1 == state_.columns;
            const int plainStop = corner ? stop - 1 : stop;
            moveTo(row, column, plainStop > column);
            setAttribute(attribute);
            if (plainStop > column) writeRun(cells, column, plainStop);
            if (corner) {
                out_.put(caps_.disableAutoMargins);
                writeRun(cells, plainStop, stop);
                out_.put(caps_.enableAutoMargins);
            }
            state_.cursorColumn = stop;
            if (stop > state_.columns) {
                state_.cursorColumn = wraps_ && !corner ? stop : state_.columns;
            }
            column = stop;
        }
        if (eraseFrom <= width_) {
            moveTo(row, eraseFrom, false);
            setAttribute(cells[static_cast<std::size_t>(eraseFrom - 1)].attribute);
            out_.put(caps_.clearToEndOfLine);
        }
        // Outside the span the terminal shows the model's cells already.
        const auto from = static_cast<std::size_t>(span.first - 1);
        std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(from), span.last - span.first + 1,
                    shown.begin() + static_cast<std::ptrdiff_t>(from));
    }

    // `glyphNext`: a character is written there next (which may take the
    // cursor from past the last column to the next row's start).
    void moveTo(int row, int column, bool glyphNext) {
        if (state_.cursorRow == row && state_.cursorColumn == column) return;
        const CursorPath path = cheapestPath(row, column, glyphNext);
        if (path.absolute) {
            putAddress(row, column);
        } else {
            putPath(path, row, column);
        }
        state_.cursorRow = row;
        state_.cursorColumn = column;
    }

  private:
    using Cells = std::span<const Cell, SCREEN_COLUMNS>;

    // Which cells of a row the terminal does not show as the model has them.
    struct Dirty {
        const Cell* model;
        const Cell* shown;
        bool everything;
        bool operator()(int column) const {
            const auto index = static_cast<std::size_t>(column - 1);
            return everything || !sameCell(model[index], shown[index]);
        }
    };

    // Where the run of changed cells in `attribute` from `column` ends. A
    // short gap of unchanged cells in the same attribute joins the run when
    // writing them again is shorter than moving over them.
    template <typename Dirty>
    int runEnd(Cells cells, int column, int end, std::uint8_t attribute, const Dirty& dirty) const {
        int stop = column;
        for (;;) {
            stop = changedRunEnd(cells, stop, end, attribute, dirty);
            int next = stop;
            int bytes = 0;
            constexpr int LONGEST_WORTH_REWRITING = 4;  // CUF by up to 9 takes 4 bytes
            while (next < end && !dirty(next) && bytes < LONGEST_WORTH_REWRITING &&
                   cells[static_cast<std::size_t>(next - 1)].attribute == attribute) {
                bytes +=
                    static_cast<int>(packed_[cells[static_cast<std::size_t>(next - 1)].glyph].size);
                ++next;
            }
            if (next == stop || next >= end || !dirty(next) ||
                cells[static_cast<std::size_t>(next - 1)].attribute != attribute ||
                bytes >= relativeMoveLength(next - stop)) {
                return stop;
            }
            stop = next;
        }
    }

    // A glyph's slot is copied whole, the next glyph's bytes over its spare ones.
    // The first column from `column` on, before `end`, that is unchanged or
    // in another attribute.
    template <typename Dirty>
    int changedRunEnd(Cells cells, int column, int end, std::uint8_t attribute,
                      const Dirty& dirty) const {
        const Cell* model = cells.data() - 1;
        if (dirty.everything) {
            while (column < end && model[column].attribute == attribute) ++column;
            return column;
        }
        const Cell* shown = dirty.shown - 1;
        while (column < end && model[column].attribute == attribute &&
               !sameCell(model[column], shown[column])) {
            ++column;
        }
        return column;
    }

    void writeRun(Cells cells, int from, int to) {
        char* at = out_.claim(static_cast<std::size_t>(to - from) * sizeof(PackedGlyph::bytes));
        for (int column = from; column < to; ++column) {
            const PackedGlyph& glyph = packed_[cells[static_cast<std::size_t>(column - 1)].glyph];
            std::memcpy(at, glyph.bytes.data(), glyph.bytes.size());
            at += glyph.size;
        }
        out_.commit(at);
    }

    int addressLength(int row, int column) const {
        return ecmaMoves_ ? ecmaAddressLength(row, column) : NO_WAY - 1;
    }

    void putAddress(int row, int column) {
        if (!ecmaMoves_) {
            appendCursorAddress(out_.flushed(), caps_.cursorAddress, row, column);
            return;
        }
        out_.put("\x1b[");
        if (row != 1) out_.putNumber(row);
        if (column != 1) {
            out_.put(';');
            out_.putNumber(column);
        }
        out_.put('H');
    }

    void putRelative(int count, char final) {
        out_.put("\x1b[");
        if (count != 1) out_.putNumber(count);
        out_.put(final);
    }

    // Bytes of writing cells from..to-1 of the row again in the current
    // attribute, where that shows what they hold and takes fewer than
    // `limit` bytes; NO_WAY otherwise.
    int rewriteLength(int row, int from, int to, int limit) const {
        if (to - from >= limit) return NO_WAY;  // a glyph takes a byte at least
        const auto cells = model_.row(row);
        int length = 0;
        for (int column = from; column < to && length < limit; ++column) {
            const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
            if (cell.attribute != state_.currentAttribute) return NO_WAY;
            length += static_cast<int>(packed_[cell.glyph].size);
        }
        return length < limit ? length : NO_WAY;
    }

    // Along the row from `from` (0: unknown) to `to`: the cheapest of CR and
    // what follows it, a move right or left, or writing the cells between
    // again. Fills the path's horizontal steps; returns their bytes.
    int cheapestAlong(CursorPath& path, int row, int from, int to) const {
        using Along = CursorPath::Along;
        int best = NO_WAY;
        const auto take = [&](Along along, int count, int length, bool carriageReturn) {
            if (length >= best) return;
            best = length;
            path.carriageReturn = carriageReturn;
            path.along = along;
            path.count = static_cast<std::uint8_t>(count);
        };
        if (to == from) {
            take(Along::none, 0, 0, false);
        } else if (from != 0 && to > from) {
            const int forward = relativeMoveLength(to - from);
            take(Along::forward, to - from, forward, false);
            take(Along::rewrite, to - from, rewriteLength(row, from, to, forward), false);
        } else if (from != 0) {
            take(Along::backspaces, from - to, from - to, false);
            take(Along::backward, from - to, relativeMoveLength(from - to), false);
        }
        // CR, then on to the column: at least a byte, four when there is a move after it.
        if (best <= (to > 1 ? 2 : 1)) return best;
        if (to == 1) {
            take(Along::none, 0, 1, true);
        } else {
            const int forward = relativeMoveLength(to - 1);
            take(Along::forward, to - 1, 1 + forward, true);
            take(Along::rewrite, to - 1, 1 + rewriteLength(row, 1, to, std::min(forward, best - 1)),
                 true);
        }
        return best;
    }

    // The cheapest way to a cell: its address, or from where the cursor
    // stands the terminal's short moves.
    CursorPath cheapestPath(int row, int column, bool glyphNext) const {
        CursorPath absolute;
        int fromRow = state_.cursorRow;
        int fromColumn = state_.cursorColumn;
        if (fromRow == 0) return absolute;
        CursorPath path;
        path.absolute = false;
        int spent = 0;
        if (fromColumn > state_.columns) {
            // Past the last column: the next character starts the next row.
            if (glyphNext && row == fromRow + 1 && column == 1 && fromRow < state_.rows) {
                path.length = 0;
                return path;
            }
            if (!wraps_ || !ecmaMoves_ || row <= fromRow) return absolute;
            path.returnFirst = true;
            spent = 2;
            ++fromRow;
            fromColumn = 1;
        }
        if (!ecmaMoves_) return absolute;
        const int down = row - fromRow;
        path.down = static_cast<std::int8_t>(down);
        if (down > 0) {
            const int cud = relativeMoveLength(down);
            path.lineFeeds = lineFeeds_ && down < cud;
            spent += path.lineFeeds ? down : cud;
        } else if (down < 0) {
            spent += relativeMoveLength(-down);
        }
        path.length = spent + cheapestAlong(path, row, fromColumn, column);
        // An address takes three bytes at the least.
        if (path.length <= 3 || path.length < addressLength(row, column)) return path;
        return absolute;
    }

    void putPath(const CursorPath& path, int row, int column) {
        using Along = CursorPath::Along;
        if (path.returnFirst) out_.put("\r\n");
        if (path.carriageReturn) out_.put('\r');
        if (path.down > 0 && path.lineFeeds) {
            out_.put(static_cast<std::size_t>(path.down), '\n');
        } else if (path.down > 0) {
            putRelative(path.down, 'B');
        } else if (path.down < 0) {
            putRelative(-path.down, 'A');
        }
        switch (path.along) {
            case Along::none:
                break;
            case Along::forward:
                putRelative(path.count, 'C');
                break;
            case Along::backward:
                putRelative(path.count, 'D');
                break;
            case Along::backspaces:
                out_.put(static_cast<std::size_t>(path.count), '\b');
                break;
            case Along::rewrite:
                writeRun(model_.row(row), column - path.count, column);
                break;
        }
    }

    // Whether erasing in `attribute` leaves blanks that look like the
    // model's blanks in it. With colours that takes background-colour erase;
    // without, erased cells are plain, as every blank but a reversed one is.
    bool erasesAs(int attribute) const {
        if (caps_.colourForm == ColourForm::none) return !reversed(attribute);
        return caps_.backgroundColorErase;
    }

    bool clearsToTheModelsEdges() const {
        return state_.columns == SCREEN_COLUMNS && state_.rows <= SCREEN_ROWS;
    }

    // -1 when no blank of the model can be erased into being.
    int commonestErasableBlank() const {
        std::array<int, 256> count{};
        for (int row = 1; row <= height_; ++row) {
            for (const Cell& cell : model_.row(row)) {
                if (isBlank(cell) && erasesAs(cell.attribute)) ++count[cell.attribute];
            }
        }
        const auto commonest = std::ranges::max_element(count);
        return *commonest > 0 ? static_cast<int>(commonest - count.begin()) : -1;
    }

    // Where erase-to-end-of-line can take over: the first changed cell of a
    // tail of blanks in one attribute that reaches the terminal's last
    // column; width_ + 1 when erasing does not pay or would be wrong.
    template <typename Dirty>
    int erasableTail(Cells cells, int first, int last, const Dirty& dirty) const {
        const int none = width_ + 1;
        // On a terminal wider than the model the erased cells would run past
        // column 80.
        if (!erases_) return none;
        const Cell& end = cells[static_cast<std::size_t>(width_ - 1)];
        if (!isBlank(end) || !erasesAs(end.attribute)) return none;
        int start = std::max(blankTailStart(cells, end), first);
        while (start <= last && !dirty(start)) ++start;
        if (start > last) return none;
        const auto painted = static_cast<std::size_t>(last - start) + 1;
        return painted > caps_.clearToEndOfLine.size() ? start : none;
    }

    // The first column of the blanks like `end` that the row's first width_
    // cells end in, four cells to a step where they are blanks of spaces.
    int blankTailStart(Cells cells, const Cell& end) const {
        const auto sameBlank = [&](int column) {
            const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
            return isBlank(cell) && cell.attribute == end.attribute;
        };
        int start = width_;
        while (start > 1 && (start - 1) % 4 != 0 && sameBlank(start - 1)) --start;
        if (start > 1 && (start - 1) % 4 == 0) {
            std::array<Cell, 4> four{};
            four.fill(Cell{' ', end.attribute});
            std::uint64_t spaces = 0;
            std::memcpy(&spaces, four.data(), sizeof spaces);
            std::uint64_t word = 0;
            while (start > 4) {
                std::memcpy(&word, cells.data() + start - 5, sizeof word);
                if (word != spaces) break;
                start -= 4;
            }
        }
        while (start > 1 && sameBlank(start - 1)) --start;
        return start;
    }

    // The SGR parameters that take the rendition from `from` (an attribute,
    // or PLAIN_RENDITION) to `to`.
    void renditionChanges(Parameters& parameters, int from, int to) const {
        const bool fresh = from == TerminalState::PLAIN_RENDITION;
        if (blinks(to) != (!fresh && blinks(from))) parameters.add(blinks(to) ? 5 : 25);
        if (caps_.colourForm == ColourForm::none) {
            if (bold(to) != (!fresh && bold(from))) parameters.add(bold(to) ? 1 : 22);
            if (reversed(to) != (!fresh && reversed(from))) parameters.add(reversed(to) ? 7 : 27);
            return;
        }
        if (fresh || foregroundOf(to) != foregroundOf(from)) {
            colour(parameters, foregroundOf(to), 30);
        }
        if (fresh || backgroundOf(to) != backgroundOf(from)) {
            colour(parameters, backgroundOf(to), 40);
        }
    }

    // ECMA-48 SGR in the terminal's colour form, built here rather than
    // taken from terminfo: every terminal that shows a form understands it.
    // Only what changed is sent, or a reset (an empty first parameter) and
    // what the attribute sets, whichever is shorter.
    void setAttribute(int attribute) {
        const int current = state_.currentAttribute;
        if (attribute == current) return;
        Parameters changes;
        Parameters fresh;
        renditionChanges(fresh, TerminalState::PLAIN_RENDITION, attribute);
        const bool known = current != TerminalState::UNKNOWN_RENDITION;
        if (known) renditionChanges(changes, current, attribute);
        const std::size_t resetLength = fresh.size() == 0 ? 0 : fresh.size() + 1;
        state_.currentAttribute = attribute;
        if (known && changes.size() <= resetLength) {
            // Attributes that look alike without colour need no sequence.
            if (changes.size() == 0) return;
            out_.put("\x1b[");
            out_.put(changes.text());
        } else {
            out_.put("\x1b[");
            if (fresh.size() > 0) {
                out_.put(';');
                out_.put(fresh.text());
            }
        }
        out_.put('m');
    }

    // `layer` 30 for the foreground, 40 for the background.
    void colour(Parameters& parameters, int pcColour, int layer) const {
        const auto index = static_cast<std::size_t>(pcColour);
        switch (caps_.colourForm) {
            case ColourForm::none:
                break;
            case ColourForm::sixteen:
                parameters.add(layer + (pcColour >= 8 ? 60 : 0) + ANSI_OF_PC.at(index & 7));
                break;
            case ColourForm::indexed:
                parameters.add(layer + 8);
                parameters.add(5);
                parameters.add(INDEXED_OF_PC.at(index));
                break;
            case ColourForm::direct:
                parameters.add(layer + 8);
                parameters.add(2);
                parameters.add(redOf(PC_PALETTE.at(index)));
                parameters.add(greenOf(PC_PALETTE.at(index)));
                parameters.add(blueOf(PC_PALETTE.at(index)));
                break;
        }
    }

    const Screen& model_;
    TerminalState& state_;
    const TerminalCapabilities& caps_;
    Output out_;
    const PackedGlyphs& packed_;
    int height_;
    int width_;
    bool ecmaMoves_;
    bool lineFeeds_;
    bool wraps_;
    bool erases_;
    bool clearedKnown_ = false;
};

}  // namespace

std::string renderFrame(const Screen& model, TerminalState& state,
                        const TerminalCapabilities& capabilities, bool final) {
    std::string out;
    if (!capabilities.usable) return out;

    const bool everything = !state.contentsKnown;
    int rowsToPaint = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        if (everything || model.rowChanged(row)) ++rowsToPaint;
    }
    out.reserve(static_cast<std::size_t>(rowsToPaint) * (capabilities.utf8 ? 160 : 100) + 64);

    {
        FrameWriter writer(model, state, capabilities, out);
        if (everything) writer.clearAll();
        const bool paintAll = everything && !writer.clearedKnown();
        for (int row = 1; row <= writer.height(); ++row) {
            if (everything || model.rowChanged(row)) writer.paintRow(row, paintAll);
        }
        state.contentsKnown = true;

        if (final && writer.height() > 0 && writer.width() > 0) {
            writer.moveTo(std::min(model.cursorRow(), writer.height()),
                          std::min(model.cursorColumn(), writer.width()), false);
        }
        // One bell per frame: a file full of bells must not ring on and on.
        if (model.pendingBells() > 0) writer.put(capabilities.bell);
    }
    return out;
}

std::string lineForTheShell(const Screen& model, const TerminalState& state,
                            const TerminalCapabilities& capabilities) {
    // Where the final frame left the cursor: the model's, clipped to the window.
    const int width = std::clamp(state.columns, 0, SCREEN_COLUMNS);
    const int row = std::min(model.cursorRow(), std::clamp(state.rows, 0, SCREEN_ROWS));
    if (!capabilities.usable || row < 1 || width < 1) return {};
    constexpr std::uint8_t backgroundBits = 0x70;
    const auto cells = model.row(row);
    for (int column = std::min(model.cursorColumn(), width); column <= width; ++column) {
        const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
        if (!isBlank(cell) || (cell.attribute & backgroundBits) != 0) {
            return capabilities.resetAttributes + "\r\n";
        }
    }
    return {};
}

std::string startSequence(const TerminalCapabilities& capabilities) {
    if (!capabilities.usable) return {};
    return capabilities.hideCursor +
           (capabilities.marginWraps ? capabilities.enableAutoMargins
                                     : capabilities.disableAutoMargins) +
           capabilities.keypadTransmit;
}

std::string endSequence(const TerminalCapabilities& capabilities) {
    if (!capabilities.usable) return {};
    return capabilities.resetAttributes + capabilities.enableAutoMargins + capabilities.showCursor +
           capabilities.keypadLocal;
}

}  // namespace tomepeek
