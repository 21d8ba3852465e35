#include "terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/glyph_text.h"
#include "terminal/cursor_address.h"

namespace tomepeek {
namespace {

// PC colour number (0-7) to ANSI colour number: the PC counts blue, green,
// red as bits 0, 1, 2; ANSI counts red, green, blue.
constexpr std::array<int, 8> ANSI_OF_PC{0, 4, 2, 6, 1, 5, 3, 7};

constexpr int foregroundOf(int attribute) {
    return attribute & 0x0F;
}
constexpr int backgroundOf(int attribute) {
    return (attribute >> 4) & 0x07;
}
constexpr bool blinks(int attribute) {
    return (attribute & 0x80) != 0;
}

// A glyph's bytes in a fixed four-byte slot (UTF-8 of the PC's glyphs takes
// at most three), so that a run is copied with one fixed-size store per cell.
struct PackedGlyph {
    std::array<char, 4> bytes{};
    std::size_t size = 0;
};
using PackedGlyphs = std::array<PackedGlyph, 256>;

PackedGlyphs packed(const GlyphTable& glyphs) {
    PackedGlyphs table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte].size = std::min(glyphs[byte].size(), table[byte].bytes.size());
        std::copy_n(glyphs[byte].begin(), table[byte].size, table[byte].bytes.begin());
    }
    return table;
}

const PackedGlyphs& packedGlyphs(bool utf8) {
    static const std::array<PackedGlyphs, 2> tables{packed(glyphTable(false)),
                                                    packed(glyphTable(true))};
    return tables[utf8 ? 1 : 0];
}

bool isBlank(const Cell& cell) {
    return cell.glyph == ' ' || cell.glyph == 0;
}

// One frame's output. Every byte of a cell goes out through glyph(); the
// only other bytes are the capability strings and the SGR sequences built
// here.
class FrameWriter {
  public:
    FrameWriter(const Screen& model, TerminalState& state, const TerminalCapabilities& capabilities,
                std::string& out)
        : model_(model),
          state_(state),
          caps_(capabilities),
          out_(out),
          glyphs_(glyphTable(capabilities.utf8)),
          packed_(packedGlyphs(capabilities.utf8)),
          height_(std::clamp(state.rows, 0, SCREEN_ROWS)),
          width_(std::clamp(state.columns, 0, SCREEN_COLUMNS)) {}

    int height() const { return height_; }
    int width() const { return width_; }

    // The whole terminal cleared. Where it erases in colour up to the
    // model's edges, it is cleared in the colours most blank cells of the
    // model have, so that those cells need nothing more; else in the
    // default colours, and every cell is painted.
    void clearAll() {
        out_ += caps_.resetAttributes;
        state_.currentAttribute = -1;
        const int blank = clearsInColour() ? commonestBlankAttribute() : -1;
        if (blank >= 0) setAttribute(blank);
        out_ += caps_.clearScreen;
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
        const auto dirty = [&](int column) {
            const auto index = static_cast<std::size_t>(column - 1);
            return everything || cells[index] != shown[index];
        };
        int first = 1;
        while (first <= width_ && !dirty(first)) ++first;
        if (first > width_) return;
        int last = width_;
        while (!dirty(last)) --last;

        const int eraseFrom = erasableTail(cells, first, last, dirty);
        const int end = std::min(last + 1, eraseFrom);
        for (int column = first; column < end;) {
            if (!dirty(column)) {
                ++column;
                continue;
            }
            const std::uint8_t attribute = cells[static_cast<std::size_t>(column - 1)].attribute;
            moveTo(row, column);
            setAttribute(attribute);
            // A run of changed cells in one colour goes out in one append.
            std::array<char, sizeof(PackedGlyph::bytes) * SCREEN_COLUMNS> run;
            std::size_t length = 0;
            for (; column < end && dirty(column); ++column) {
                const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
                if (cell.attribute != attribute) break;
                const PackedGlyph& packedGlyph = packed_[cell.glyph];
                std::memcpy(run.data() + length, packedGlyph.bytes.data(),
                            packedGlyph.bytes.size());
                length += packedGlyph.size;
            }
            out_.append(run.data(), length);
            state_.cursorColumn = column - 1;
            advanceCursor();
        }
        if (eraseFrom <= width_) {
            moveTo(row, eraseFrom);
            setAttribute(cells[static_cast<std::size_t>(eraseFrom - 1)].attribute);
            out_ += caps_.clearToEndOfLine;
        }
        std::copy_n(cells.begin(), width_, shown.begin());
    }

    void moveTo(int row, int column) {
        if (state_.cursorRow == row && state_.cursorColumn == column) return;
        const std::size_t mark = out_.size();
        appendCursorAddress(out_, caps_.cursorAddress, row, column);
        if (state_.cursorRow == row && state_.cursorColumn > 0 && state_.cursorColumn < column) {
            rewriteGapIfCheaper(row, column, out_.size() - mark, mark);
        }
        state_.cursorRow = row;
        state_.cursorColumn = column;
    }

  private:
    std::string_view glyph(std::uint8_t byte) const { return glyphs_[byte]; }

    // After the last column the cursor's place depends on the terminal's
    // margin handling; better to address it afresh.
    void advanceCursor() {
        if (state_.cursorColumn >= state_.columns) {
            state_.cursorRow = 0;
            state_.cursorColumn = 0;
        } else {
            ++state_.cursorColumn;
        }
    }

    // Moving right along the row by writing the cells in between again
    // (they already show what they hold) can be shorter than addressing.
    void rewriteGapIfCheaper(int row, int column, std::size_t addressLength, std::size_t mark) {
        const auto cells = model_.row(row);
        std::size_t length = 0;
        for (int gap = state_.cursorColumn; gap < column; ++gap) {
            const Cell& cell = cells[static_cast<std::size_t>(gap - 1)];
            if (cell.attribute != state_.currentAttribute) return;
            length += glyph(cell.glyph).size();
            if (length >= addressLength) return;
        }
        out_.resize(mark);
        for (int gap = state_.cursorColumn; gap < column; ++gap) {
            out_ += glyph(cells[static_cast<std::size_t>(gap - 1)].glyph);
        }
    }

    bool clearsInColour() const {
        return caps_.backgroundColorErase && state_.columns == SCREEN_COLUMNS &&
               state_.rows <= SCREEN_ROWS;
    }

    int commonestBlankAttribute() const {
        std::array<int, 256> count{};
        for (int row = 1; row <= height_; ++row) {
            for (const Cell& cell : model_.row(row)) {
                if (isBlank(cell)) ++count[cell.attribute];
            }
        }
        return static_cast<int>(std::ranges::max_element(count) - count.begin());
    }

    // Where erase-to-end-of-line can take over: the first changed cell of a
    // tail of blanks in one attribute that reaches the terminal's last
    // column; width_ + 1 when erasing does not pay or would be wrong.
    template <typename Cells, typename Dirty>
    int erasableTail(const Cells& cells, int first, int last, const Dirty& dirty) const {
        const int none = width_ + 1;
        // Without bce the erased cells take the default background; on a
        // terminal wider than the model they would run past column 80.
        if (!caps_.backgroundColorErase || caps_.clearToEndOfLine.empty() ||
            width_ != state_.columns || width_ == 0) {
            return none;
        }
        const Cell& end = cells[static_cast<std::size_t>(width_ - 1)];
        if (!isBlank(end)) return none;
        int start = width_;
        while (start > 1) {
            const Cell& before = cells[static_cast<std::size_t>(start - 2)];
            if (!isBlank(before) || before.attribute != end.attribute) break;
            --start;
        }
        start = std::max(start, first);
        while (start <= last && !dirty(start)) ++start;
        if (start > last) return none;
        const auto painted = static_cast<std::size_t>(last - start) + 1;
        return painted > caps_.clearToEndOfLine.size() ? start : none;
    }

    // ECMA-48 SGR with the eight basic colours (30-37, 40-47) and, on 16
    // colour terminals, the bright foregrounds 90-97: understood by every
    // colour terminal in use, so built here rather than taken from terminfo.
    void setAttribute(int attribute) {
        const int current = state_.currentAttribute;
        if (attribute == current) return;
        const bool sixteen = caps_.colors >= 16;
        const int foreground = foregroundOf(attribute);
        const int background = backgroundOf(attribute);
        const bool bright = foreground >= 8;
        bool firstParameter = true;
        out_ += "\x1b[";
        const auto parameter = [&](int value) {
            if (!firstParameter) out_ += ';';
            firstParameter = false;
            std::array<char, 4> digits{};
            const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
            out_.append(digits.data(), result.ptr);
        };
        const auto foregroundCode = [&] {
            const int ansi = ANSI_OF_PC[static_cast<std::size_t>(foreground & 7)];
            return sixteen && bright ? 90 + ansi : 30 + ansi;
        };
        if (current < 0) {
            parameter(0);
            if (blinks(attribute)) parameter(5);
            if (!sixteen && bright) parameter(1);
            parameter(foregroundCode());
            parameter(40 + ANSI_OF_PC[static_cast<std::size_t>(background)]);
        } else {
            if (blinks(attribute) != blinks(current)) parameter(blinks(attribute) ? 5 : 25);
            if (!sixteen && bright != (foregroundOf(current) >= 8)) parameter(bright ? 1 : 22);
            const int currentForeground = foregroundOf(current);
            if (sixteen ? foreground != currentForeground
                        : (foreground & 7) != (currentForeground & 7)) {
                parameter(foregroundCode());
            }
            if (background != backgroundOf(current)) {
                parameter(40 + ANSI_OF_PC[static_cast<std::size_t>(background)]);
            }
        }
        out_ += 'm';
        state_.currentAttribute = attribute;
    }

    const Screen& model_;
    TerminalState& state_;
    const TerminalCapabilities& caps_;
    std::string& out_;
    const GlyphTable& glyphs_;
    const PackedGlyphs& packed_;
    int height_;
    int width_;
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

    FrameWriter writer(model, state, capabilities, out);
    if (everything) writer.clearAll();
    const bool paintAll = everything && !writer.clearedKnown();
    for (int row = 1; row <= writer.height(); ++row) {
        if (everything || model.rowChanged(row)) writer.paintRow(row, paintAll);
    }
    state.contentsKnown = true;

    if (final && writer.height() > 0 && writer.width() > 0) {
        writer.moveTo(std::min(model.cursorRow(), writer.height()),
                      std::min(model.cursorColumn(), writer.width()));
    }
    // One bell per frame: a file full of bells must not ring on and on.
    if (model.pendingBells() > 0) out += capabilities.bell;
    return out;
}

std::string lineForTheShell(const Screen& model, const TerminalCapabilities& capabilities) {
    if (!capabilities.usable || model.cursorRow() > SCREEN_ROWS) return {};
    constexpr std::uint8_t backgroundBits = 0x70;
    const auto row = model.row(model.cursorRow());
    for (int column = std::min(model.cursorColumn(), SCREEN_COLUMNS); column <= SCREEN_COLUMNS;
         ++column) {
        const Cell& cell = row[static_cast<std::size_t>(column - 1)];
        const bool blank = cell.glyph == 0 || cell.glyph == ' ';
        if (!blank || (cell.attribute & backgroundBits) != 0) {
            return capabilities.resetAttributes + "\r\n";
        }
    }
    return {};
}

std::string startSequence(const TerminalCapabilities& capabilities) {
    if (!capabilities.usable) return {};
    return capabilities.hideCursor + capabilities.disableAutoMargins + capabilities.keypadTransmit;
}

std::string endSequence(const TerminalCapabilities& capabilities) {
    if (!capabilities.usable) return {};
    return capabilities.resetAttributes + capabilities.enableAutoMargins + capabilities.showCursor +
           capabilities.keypadLocal;
}

}  // namespace tomepeek
