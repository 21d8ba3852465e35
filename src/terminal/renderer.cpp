#include "terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/glyph_text.h"
#include "console/pc_palette.h"
#include "terminal/cursor_address.h"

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

    // The whole terminal cleared. Where clearing gives the model's blanks up
    // to its edges, it is cleared in the attribute most blank cells of the
    // model have, so that those cells need nothing more; else in the default
    // colours, and every cell is painted.
    void clearAll() {
        out_ += caps_.resetAttributes;
        state_.currentAttribute = -1;
        const int blank = clearsToTheModelsEdges() ? commonestErasableBlank() : -1;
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
    template <typename Cells, typename Dirty>
    int erasableTail(const Cells& cells, int first, int last, const Dirty& dirty) const {
        const int none = width_ + 1;
        // On a terminal wider than the model the erased cells would run past
        // column 80.
        if (caps_.clearToEndOfLine.empty() || width_ != state_.columns || width_ == 0) {
            return none;
        }
        const Cell& end = cells[static_cast<std::size_t>(width_ - 1)];
        if (!isBlank(end) || !erasesAs(end.attribute)) return none;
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

    // ECMA-48 SGR in the terminal's colour form, built here rather than
    // taken from terminfo: every terminal that shows a form understands it.
    // Only what changed is sent.
    void setAttribute(int attribute) {
        const int current = state_.currentAttribute;
        if (attribute == current) return;
        const bool fresh = current < 0;  // after a reset: plain, default colours
        const std::size_t mark = out_.size();
        out_ += "\x1b[";
        if (fresh) parameter(0);
        if (blinks(attribute) != (!fresh && blinks(current))) parameter(blinks(attribute) ? 5 : 25);
        if (caps_.colourForm == ColourForm::none) {
            if (bold(attribute) != (!fresh && bold(current))) parameter(bold(attribute) ? 1 : 22);
            if (reversed(attribute) != (!fresh && reversed(current))) {
                parameter(reversed(attribute) ? 7 : 27);
            }
        } else {
            if (fresh || foregroundOf(attribute) != foregroundOf(current)) {
                colour(foregroundOf(attribute), 30);
            }
            if (fresh || backgroundOf(attribute) != backgroundOf(current)) {
                colour(backgroundOf(attribute), 40);
            }
        }
        // Attributes that look alike without colour need no sequence.
        if (out_.size() == mark + 2) {
            out_.resize(mark);
        } else {
            out_ += 'm';
        }
        state_.currentAttribute = attribute;
    }

    // `layer` 30 for the foreground, 40 for the background.
    void colour(int pcColour, int layer) {
        const auto index = static_cast<std::size_t>(pcColour);
        switch (caps_.colourForm) {
            case ColourForm::none:
                break;
            case ColourForm::sixteen:
                parameter(layer + (pcColour >= 8 ? 60 : 0) + ANSI_OF_PC.at(index & 7));
                break;
            case ColourForm::indexed:
                parameter(layer + 8);
                parameter(5);
                parameter(INDEXED_OF_PC.at(index));
                break;
            case ColourForm::direct:
                parameter(layer + 8);
                parameter(2);
                parameter(redOf(PC_PALETTE.at(index)));
                parameter(greenOf(PC_PALETTE.at(index)));
                parameter(blueOf(PC_PALETTE.at(index)));
                break;
        }
    }

    // One SGR parameter, after the "ESC [" that opens the sequence.
    void parameter(int value) {
        if (out_.back() != '[') out_ += ';';
        std::array<char, 4> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        out_.append(digits.data(), result.ptr);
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
    return capabilities.hideCursor + capabilities.disableAutoMargins + capabilities.keypadTransmit;
}

std::string endSequence(const TerminalCapabilities& capabilities) {
    if (!capabilities.usable) return {};
    return capabilities.resetAttributes + capabilities.enableAutoMargins + capabilities.showCursor +
           capabilities.keypadLocal;
}

}  // namespace tomepeek
