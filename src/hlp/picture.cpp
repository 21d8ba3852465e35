// SPDX-License-Identifier: MIT
#include "hlp/picture.h"

#include <ansilove.h>
#include <sys/mman.h>

#include <span>
#include <stdexcept>
#include <string>

namespace tomepeek::hlp {

namespace {

// libansilove's "binary" form: a character and its attribute for each cell,
// row by row.
std::vector<std::uint8_t> binaryCells(const Screen& screen) {
    std::vector<std::uint8_t> cells;
    cells.reserve(std::size_t{2} * SCREEN_ROWS * SCREEN_COLUMNS);
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (const Cell& cell : screen.row(row)) {
            cells.push_back(cell.glyph);
            // Bit 7 blinks on the PC as it starts, and a still picture holds
            // the blink's on phase: the glyph in its foreground over the
            // background of bits 4-6. So the bit goes here, not by leaving
            // iCE colours off: libansilove would then keep background 8.
            cells.push_back(static_cast<std::uint8_t>(cell.attribute & ~BLINK_BIT));
        }
    }
    return cells;
}

// A libansilove context drawing cells it borrows: whatever happens, its
// picture is freed and the cells are never unmapped as if it had loaded them.
class AnsiloveDrawing {
  public:
    explicit AnsiloveDrawing(std::vector<std::uint8_t>& cells) {
        if (ansilove_init(&context_, &options_) != 0) fail();
        context_.buffer = cells.data();
        context_.length = cells.size();
    }
    ~AnsiloveDrawing() {
        context_.buffer = static_cast<std::uint8_t*>(MAP_FAILED);
        context_.length = 0;
        ansilove_clean(&context_);
    }
    AnsiloveDrawing(const AnsiloveDrawing&) = delete;
    AnsiloveDrawing& operator=(const AnsiloveDrawing&) = delete;

    // The VGA text mode's 9x16 cells in its own font, 720x400 for the 80x25
    // screen: the ninth column repeats the eighth for the line-drawing
    // glyphs (0xC0-0xDF) and is blank for the rest. The binary form's rows
    // are the cells' length over the columns: 25, neither padded nor more.
    std::vector<std::uint8_t> png() {
        options_.columns = SCREEN_COLUMNS;
        options_.font = ANSILOVE_FONT_CP437;
        options_.bits = 9;
        if (ansilove_binary(&context_, &options_) != 0) fail();
        // libgd's PNG writer fails without libansilove noticing.
        if (context_.png.buffer == nullptr || context_.png.length <= 0) fail("libgd wrote no PNG");
        const std::span<const std::uint8_t> picture(context_.png.buffer,
                                                    static_cast<std::size_t>(context_.png.length));
        return {picture.begin(), picture.end()};
    }

  private:
    [[noreturn]] void fail() {
        const char* reason = ansilove_error(&context_);
        fail(reason != nullptr ? reason : "libansilove failed");
    }
    [[noreturn]] static void fail(const std::string& reason) {
        throw std::runtime_error("the picture cannot be drawn: " + reason);
    }

    ansilove_ctx context_{};
    ansilove_options options_{};
};

}  // namespace

std::vector<std::uint8_t> screenPicture(const Screen& screen) {
    std::vector<std::uint8_t> cells = binaryCells(screen);
    AnsiloveDrawing drawing(cells);
    return drawing.png();
}

}  // namespace tomepeek::hlp
