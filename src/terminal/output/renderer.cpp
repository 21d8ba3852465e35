// SPDX-License-Identifier: MIT
#include "terminal/output/renderer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "terminal/output/cursor_moves.h"
#include "terminal/output/frame_output.h"
#include "terminal/output/packed_glyphs.h"
#include "terminal/output/rendition.h"
#include "terminal/output/row_diff.h"

namespace tomepeek {
namespace {

// Two cells as one 16-bit compare.
bool sameCell(const Cell& a, const Cell& b) {
    return std::bit_cast<std::uint16_t>(a) == std::bit_cast<std::uint16_t>(b);
}

bool isBlank(const Cell& cell) {
    return cell.glyph == ' ' || cell.glyph == 0;
}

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
          mover_(model, state, capabilities, out_, packed_),
          height_(std::clamp(state.rows, 0, SCREEN_ROWS)),
          width_(std::clamp(state.columns, 0, SCREEN_COLUMNS)),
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
        state_.currentAttribute = caps_.resetAttributes.empty() ? TerminalState::UNKNOWN_RENDITION
                                                                : TerminalState::PLAIN_RENDITION;
        if (caps_.clearScreen.empty()) {
            // Every cell is painted instead, from a cursor that may be anywhere.
            state_.cursorRow = 0;
            state_.cursorColumn = 0;
            clearedKnown_ = false;
            return;
        }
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
            paintRun(row, cells, column, stop, attribute);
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

    void moveTo(int row, int column, bool glyphNext) { mover_.moveTo(row, column, glyphNext); }

  private:
    using Cells = std::span<const Cell, SCREEN_COLUMNS>;

    // Cells column..stop-1 of the row, all in `attribute`.
    void paintRun(int row, Cells cells, int column, int stop, std::uint8_t attribute) {
        if (stop - 1 == state_.columns) {
            paintRunToTheEdge(row, cells, column, stop, attribute);
            return;
        }
        moveTo(row, column, stop > column);
        setAttribute(attribute);
        writeRun(cells, column, stop);
        state_.cursorColumn = stop;
    }

    // A run that ends in the terminal's last column.
    void paintRunToTheEdge(int row, Cells cells, int column, int stop, std::uint8_t attribute) {
        // The last cell of the terminal's last row, with autowrap on, is
        // written with autowrap off: a terminal that wraps at once would
        // scroll. Turning autowrap off may cancel a pending wrap, so the
        // cursor must not be left to wrap into that cell.
        const bool lastRow = row == state_.rows;
        const bool corner = wraps_ && lastRow;
        // A terminal that wraps at once, and cannot be told not to, would
        // scroll at its last cell: that one cell stays as it is.
        const bool scrolls = caps_.wrapsAtOnce && lastRow;
        const int plainStop = corner || scrolls ? stop - 1 : stop;
        moveTo(row, column, plainStop > column);
        setAttribute(attribute);
        if (plainStop > column) writeRun(cells, column, plainStop);
        if (corner) {
            out_.put(caps_.disableAutoMargins);
            writeRun(cells, plainStop, stop);
            out_.put(caps_.enableAutoMargins);
        }
        state_.cursorColumn = scrolls ? plainStop : wraps_ && !corner ? stop : state_.columns;
        // Without rmam the corner's cell leaves the wrap pending; a terminal
        // that wraps at once has gone on to the next row.
        if ((corner && caps_.disableAutoMargins.empty()) || (caps_.wrapsAtOnce && !scrolls)) {
            state_.cursorRow = 0;
            state_.cursorColumn = 0;
        }
    }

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

    // The first column from `column` on, before `end`, that is unchanged or
    // in another attribute.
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

    void writeRun(Cells cells, int from, int to) { putGlyphs(out_, packed_, cells, from, to); }

    // Whether erasing in `attribute` leaves blanks that look like the
    // model's blanks in it. With colours that takes background-colour erase;
    // without, erased cells are plain, as every blank but a reversed one is.
    bool erasesAs(int attribute) const {
        if (caps_.colourForm == ColourForm::none) return !reversedWithoutColour(attribute);
        return caps_.backgroundColourErase;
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

    void setAttribute(int attribute) {
        if (attribute == state_.currentAttribute) return;
        putRendition(out_, caps_, state_.currentAttribute, attribute);
        state_.currentAttribute = attribute;
    }

    const Screen& model_;
    TerminalState& state_;
    const TerminalCapabilities& caps_;
    FrameOutput out_;
    const PackedGlyphs& packed_;
    CursorMover mover_;
    int height_;
    int width_;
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
    const bool anyStale = state.staleRows.any();
    const auto stale = [&state, anyStale](int row) {
        return anyStale && state.staleRows.test(static_cast<std::size_t>(row - 1));
    };
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        if (everything || model.rowChanged(row) || stale(row)) ++rowsToPaint;
    }
    out.reserve(static_cast<std::size_t>(rowsToPaint) * (capabilities.utf8 ? 160 : 100) + 64);

    {
        FrameWriter writer(model, state, capabilities, out);
        if (everything) writer.clearAll();
        const bool paintAll = everything && !writer.clearedKnown();
        for (int row = 1; row <= writer.height(); ++row) {
            if (everything || model.rowChanged(row) || stale(row)) {
                writer.paintRow(row, paintAll || stale(row));
            }
        }
        state.contentsKnown = true;
        state.staleRows.reset();

        if (final && writer.height() > 0 && writer.width() > 0) {
            writer.moveTo(std::min(model.cursorRow(), writer.height()),
                          std::min(model.cursorColumn(), writer.width()), false);
        }
        // One bell per frame: a file full of bells must not ring on and on.
        if (model.pendingBells() > 0) writer.put(capabilities.bell);
    }
    return out;
}

void repaintEveryCell(TerminalState& state) {
    state.currentAttribute = TerminalState::UNKNOWN_RENDITION;
    if (state.contentsKnown) state.staleRows.set();
}

std::string lineForTheShell(const Screen& model, const TerminalState& state,
                            const TerminalCapabilities& capabilities) {
    // Where the final frame left the cursor: the model's, clipped to the window.
    const int width = std::clamp(state.columns, 0, SCREEN_COLUMNS);
    const int row = std::min(model.cursorRow(), std::clamp(state.rows, 0, SCREEN_ROWS));
    if (!capabilities.usable || row < 1 || width < 1) return {};
    constexpr std::uint8_t BACKGROUND_BITS = 0x70;
    const auto cells = model.row(row);
    for (int column = std::min(model.cursorColumn(), width); column <= width; ++column) {
        const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
        if (!isBlank(cell) || (cell.attribute & BACKGROUND_BITS) != 0) {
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
