// SPDX-License-Identifier: MIT
#include "terminal/output/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "console/ascii_glyphs.h"
#include "console/code_page_437.h"
#include "support/colour_form_name.h"
#include "support/temporary_directory.h"
#include "support/test_terminal.h"

namespace tomepeek {
namespace {

using test_support::TestTerminal;

constexpr std::string_view FULL_CLEAR = "\x1b[m\x1b[H\x1b[2J";

TerminalState stateOf(int rows, int columns) {
    TerminalState state;
    state.rows = rows;
    state.columns = columns;
    return state;
}

TerminalCapabilities capabilities(bool utf8 = true, bool bce = true,
                                  ColourForm form = ColourForm::sixteen) {
    TerminalCapabilities caps = fallbackCapabilities(utf8);
    caps.backgroundColourErase = bce;
    caps.colourForm = form;
    return caps;
}

TerminalCapabilities capabilities(ColourForm form, bool bce = true) {
    return capabilities(true, bce, form);
}

constexpr std::array<ColourForm, 4> ALL_FORMS{ColourForm::none, ColourForm::sixteen,
                                              ColourForm::indexed, ColourForm::direct};

using test_support::nameOf;

constexpr CursorMoves ADDRESSES_ONLY{.addressDefaults = false,
                                     .up = false,
                                     .down = false,
                                     .forward = false,
                                     .backward = false,
                                     .carriageReturn = false,
                                     .lineFeed = false,
                                     .backspace = false};

void put(Screen& screen, int row, int column, std::string_view text, int foreground,
         int background) {
    screen.moveCursor(row, column);
    screen.setAttribute(attributeFor(foreground, background));
    screen.writeText(text);
}

Screen blankScreen(int foreground = 7, int background = 0) {
    Screen screen;
    screen.setAttribute(attributeFor(foreground, background));
    screen.clear();
    return screen;
}

// The codes the console's write acts on instead of showing them.
bool isConsoleControl(int byte) {
    return byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
}

// What a terminal with output processing on gets for the bytes.
std::string lineFeedsAsReturns(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A frame as the tty layer makes it: render, then acknowledge the model.
std::string frame(Screen& screen, TerminalState& state, const TerminalCapabilities& caps,
                  bool final = false) {
    std::string out = renderFrame(screen, state, caps, final);
    screen.acknowledgeChanges();
    return out;
}

// A page of prose: rows of 30 to 60 characters, blank tails.
Screen greyPage() {
    Screen screen = blankScreen();
    for (int row = 1; row <= 24; ++row) {
        std::string text = "  Line " + std::to_string(row) + " of the help text, as it reads";
        text.resize(static_cast<std::size_t>(30 + (row * 7) % 31), '.');
        put(screen, row, 1, text, 7, 0);
    }
    return screen;
}

void drawStatusLayout(Screen& screen) {
    put(screen, 1, 1, std::string(80, ' '), 0, 7);
    put(screen, 1, 1, "TOMEPEEK ", 15, 7);
    put(screen, 1, 10, "Screen: 1    Line: 24 ", 0, 7);
    put(screen, 1, 36, "[PgUp] PREVIOUS   [Others] NEXT   [Esc] EXIT", 0, 7);
}

// Whether the emulated terminal shows the model, clipped, with nothing
// painted outside the model's 80x25. Colours are compared by what they show,
// as the PC colours they stand for; without colour, reverse video must stand
// for the light grey background and bold for the bright foregrounds.
::testing::AssertionResult showsModel(const TestTerminal& terminal, const Screen& model,
                                      const TerminalCapabilities& caps) {
    if (!terminal.problems().empty()) {
        return ::testing::AssertionFailure() << "problem: " << terminal.problems().front();
    }
    const bool colour = caps.colourForm != ColourForm::none;
    for (int row = 1; row <= terminal.rows(); ++row) {
        for (int column = 1; column <= terminal.columns(); ++column) {
            const TestTerminal::Cell& shown = terminal.at(row, column);
            const auto where = [&] {
                return " at " + std::to_string(row) + "," + std::to_string(column);
            };
            if (row > SCREEN_ROWS || column > SCREEN_COLUMNS) {
                if (shown.character != U' ' || shown.background != TestTerminal::DEFAULT_COLOUR ||
                    shown.reverse) {
                    return ::testing::AssertionFailure() << "painted outside the model" << where();
                }
                continue;
            }
            const Cell& cell = model.cell(row, column);
            const int foreground = cell.attribute & 15;
            const int background = (cell.attribute >> 4) & 7;
            const char32_t expected = caps.utf8 ? codePage437ToUnicode(cell.glyph)
                                                : static_cast<char32_t>(asciiStandIn(cell.glyph));
            if (shown.character != expected) {
                return ::testing::AssertionFailure() << "wrong glyph" << where();
            }
            const bool backgroundRight =
                colour ? TestTerminal::pcColourOf(shown.background) == background && !shown.reverse
                       : shown.background == TestTerminal::DEFAULT_COLOUR &&
                             shown.reverse == (background == 7);
            if (!backgroundRight) {
                return ::testing::AssertionFailure() << "wrong background" << where();
            }
            if (expected == U' ') continue;
            const bool foregroundRight =
                colour ? TestTerminal::pcColourOf(shown.foreground) == foreground && !shown.bold
                       : shown.foreground == TestTerminal::DEFAULT_COLOUR &&
                             shown.bold == (foreground >= 8);
            if (!foregroundRight || shown.blink != ((cell.attribute & 0x80) != 0)) {
                return ::testing::AssertionFailure() << "wrong foreground or blink" << where();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The reset before the clear leaves the default colours: the first colours
// need no reset of their own. Leaving blink is a reset here, shorter than
// undoing it.
TEST(Renderer, FirstFrameClearsInDefaultColoursThenPaintsExplicitColours) {
    Screen screen = blankScreen();
    put(screen, 1, 1, "AB", 15, 1);
    put(screen, 1, 3, "c", 20, 4);
    TerminalState state = stateOf(3, 10);
    EXPECT_EQ(frame(screen, state, capabilities()),
              std::string(FULL_CLEAR) +
                  "\x1b[97;44mAB\x1b[5;31;41mc\x1b[;37;40m\x1b[K"
                  "\r\n\x1b[K\n\x1b[K");
    EXPECT_TRUE(state.contentsKnown);
    EXPECT_EQ(frame(screen, state, capabilities()), "");
}

// The PC's colours in each form: the terminal's sixteen (bright never as
// bold), the nearest 256-colour cube or grey entries (never the theme's 0-15),
// the palette itself, or no colour with mono attributes standing in. The one
// cell is the terminal's last: written with autowrap off.
TEST(Renderer, EachColourFormWritesThePcColoursItsOwnWay) {
    struct Case {
        ColourForm form;
        int foreground;
        int background;
        const char* rendition;
    };
    using enum ColourForm;
    const Case cases[] = {
        {sixteen, 7, 0, "37;40"},
        {sixteen, 1, 0, "34;40"},
        {sixteen, 4, 0, "31;40"},
        {sixteen, 3, 0, "36;40"},
        {sixteen, 6, 0, "33;40"},
        {sixteen, 2, 5, "32;45"},
        {sixteen, 0, 7, "30;47"},
        {sixteen, 8, 0, "90;40"},
        {sixteen, 9, 0, "94;40"},
        {sixteen, 12, 0, "91;40"},
        {sixteen, 14, 1, "93;44"},
        {sixteen, 15, 7, "97;47"},
        {sixteen, 5, 12, "35;41"},
        {sixteen, 23, 6, "5;37;43"},
        {sixteen, 31, 3, "5;97;46"},
        {indexed, 7, 0, "38;5;248;48;5;16"},
        {indexed, 15, 7, "38;5;231;48;5;248"},
        {indexed, 8, 0, "38;5;240;48;5;16"},
        {indexed, 6, 1, "38;5;130;48;5;19"},
        {indexed, 28, 2, "5;38;5;203;48;5;34"},
        {direct, 7, 0, "38;2;170;170;170;48;2;0;0;0"},
        {direct, 15, 7, "38;2;255;255;255;48;2;170;170;170"},
        {direct, 6, 1, "38;2;170;85;0;48;2;0;0;170"},
        {direct, 29, 5, "5;38;2;255;85;255;48;2;170;0;170"},
        {none, 7, 0, ""},
        {none, 0, 7, "7"},
        {none, 15, 7, "1;7"},
        {none, 14, 1, "1"},
        {none, 31, 7, "5;1;7"},
    };
    for (const Case& c : cases) {
        Screen screen = blankScreen();
        put(screen, 1, 1, "X", c.foreground, c.background);
        TerminalState state = stateOf(1, 1);
        const TerminalCapabilities caps = capabilities(c.form);
        const std::string rendition =
            *c.rendition == '\0' ? "" : std::string("\x1b[") + c.rendition + "m";
        EXPECT_EQ(frame(screen, state, caps), std::string(FULL_CLEAR) + rendition +
                                                  caps.disableAutoMargins + "X" +
                                                  caps.enableAutoMargins)
            << c.foreground << " on " << c.background << ", " << nameOf(c.form);
    }
}

// What changed, or a reset and what the new colours set where that is
// shorter (from bold or reverse video back to plain, without colour).
TEST(Renderer, ColourChangesSendOnlyWhatChanges) {
    struct Case {
        ColourForm form;
        int fromForeground, fromBackground, toForeground, toBackground;
        const char* change;  // empty: the two look alike, nothing is sent
    };
    using enum ColourForm;
    const Case cases[] = {
        {sixteen, 7, 0, 15, 0, "97"},
        {sixteen, 7, 0, 7, 1, "44"},
        {sixteen, 15, 7, 0, 7, "30"},
        {sixteen, 7, 0, 23, 0, "5"},
        {sixteen, 23, 0, 7, 0, "25"},
        {sixteen, 14, 1, 4, 2, "31;42"},
        {indexed, 7, 0, 15, 0, "38;5;231"},
        {indexed, 0, 7, 0, 0, "48;5;16"},
        {direct, 7, 0, 7, 1, "48;2;0;0;170"},
        {direct, 23, 0, 8, 0, "25;38;2;85;85;85"},
        {none, 7, 0, 15, 0, "1"},
        {none, 15, 0, 7, 0, ""},
        {none, 7, 0, 0, 7, "7"},
        {none, 0, 7, 7, 0, ""},
        {none, 15, 7, 6, 1, ""},
        {none, 15, 7, 0, 7, "22"},
        {none, 23, 7, 15, 7, "25;1"},
        {none, 7, 0, 2, 1, nullptr},
    };
    for (const Case& c : cases) {
        Screen screen = blankScreen();
        put(screen, 1, 1, "a", c.fromForeground, c.fromBackground);
        put(screen, 1, 2, "b", c.toForeground, c.toBackground);
        TerminalState state = stateOf(2, 3);
        const std::string out = frame(screen, state, capabilities(c.form));
        const std::string change = c.change == nullptr ? "" : std::string("\x1b[") + c.change + "m";
        EXPECT_NE(out.find("a" + change + "b"), std::string::npos)
            << c.fromForeground << "/" << c.fromBackground << " to " << c.toForeground << "/"
            << c.toBackground << ", " << nameOf(c.form) << ": " << out;
    }
}

TEST(Renderer, LaterFramesSendOnlyTheChangedCells) {
    Screen screen = greyPage();
    TerminalState state = stateOf(25, 80);
    const TerminalCapabilities caps = capabilities();
    frame(screen, state, caps);

    // Across a short gap the unchanged cells are cheaper than a move; across
    // a long one a move right is, to the next row's start CR LF.
    put(screen, 3, 5, "1", 7, 0);
    put(screen, 3, 8, "2", 7, 0);
    put(screen, 3, 40, "3", 7, 0);
    put(screen, 4, 1, "4", 7, 0);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[3;5H1e 2\x1b[31C3\r\n4");

    // Far off, an address; a column back, BS; down, LF, which keeps the
    // column; up, CUU.
    put(screen, 10, 30, "Z", 7, 0);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[10;30HZ");
    put(screen, 10, 30, "Y", 7, 0);
    put(screen, 12, 31, "W", 7, 0);
    EXPECT_EQ(frame(screen, state, caps), "\bY\n\nW");

    // A gap in other colours is not worth rewriting.
    put(screen, 10, 30, "Y", 15, 0);
    put(screen, 10, 32, "X", 15, 0);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[2A\b\b\x1b[97mY\x1b[CX");

    // Where the line discipline would make LF CR LF, down is CUD.
    state.lineFeedReturns = true;
    put(screen, 12, 31, "V", 15, 0);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[2B\b\bV");
}

TEST(Renderer, OneChangedStatusRowIsSmall) {
    Screen screen = greyPage();
    drawStatusLayout(screen);
    TerminalState state = stateOf(25, 80);
    const TerminalCapabilities caps = capabilities();
    frame(screen, state, caps);
    put(screen, 1, 17, " 2 ", 0, 7);
    put(screen, 1, 28, " 48 ", 0, 7);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[;18H\x1b[30;47m2\x1b[10C48");

    put(screen, 12, 1, std::string(80, '='), 14, 1);
    EXPECT_LE(frame(screen, state, caps).size(), 100u);
}

// Bytes of the longest change of both colours and blink a form sends.
std::size_t longestChange(ColourForm form) {
    switch (form) {
        case ColourForm::none:
            return std::string_view("\x1b[0;5;1;7m").size();
        case ColourForm::sixteen:
            return std::string_view("\x1b[0;5;97;47m").size();
        case ColourForm::indexed:
            return std::string_view("\x1b[0;5;38;5;231;48;5;248m").size();
        case ColourForm::direct:
            return std::string_view("\x1b[0;5;38;2;255;255;255;48;2;170;170;170m").size();
    }
    return 0;
}

// Per row a move and an erase (about ten bytes) on top of the text itself;
// colours once. Blank tails without bce cost their blanks, where erasing
// would not give black.
TEST(Renderer, FullRepaintOfAPageStaysSmall) {
    std::size_t text = 0;
    const Screen page = greyPage();
    for (int row = 1; row <= 24; ++row) {
        int end = 80;
        while (end > 0 && page.cell(row, end).glyph == ' ') --end;
        text += static_cast<std::size_t>(end);
    }
    for (const ColourForm form : ALL_FORMS) {
        const std::size_t overhead = FULL_CLEAR.size() + longestChange(form) + 10;
        Screen screen = greyPage();
        TerminalState withErase = stateOf(24, 80);
        EXPECT_LE(frame(screen, withErase, capabilities(form)).size(), text + 24 * 10 + overhead)
            << nameOf(form);

        // Without colour the page's blanks are plain, which erasing gives
        // whatever the terminal's erase does with colours.
        screen = greyPage();
        TerminalState withoutErase = stateOf(24, 80);
        const std::string padded = frame(screen, withoutErase, capabilities(form, false));
        if (form == ColourForm::none) {
            EXPECT_LE(padded.size(), text + 24 * 10 + overhead);
        } else {
            EXPECT_EQ(padded.find("\x1b[K"), std::string::npos) << nameOf(form);
            EXPECT_LE(padded.size(), 24 * (80 + 7) + overhead) << nameOf(form);
        }

        screen = greyPage();
        drawStatusLayout(screen);
        TerminalState status = stateOf(25, 80);
        EXPECT_LE(frame(screen, status, capabilities(form)).size(),
                  text + 80 + 25 * 10 + 3 * longestChange(form) + overhead)
            << nameOf(form);
    }
}

TEST(Renderer, ErasesToLineEndOnlyWhereErasingGivesTheModelsBlanksUpToItsLastColumn) {
    struct Case {
        int rows, columns;
        bool bce;
        ColourForm form;
        int background;
        bool erases;
    };
    using enum ColourForm;
    for (const Case& c :
         {Case{25, 80, true, sixteen, 1, true}, Case{25, 80, false, sixteen, 1, false},
          Case{25, 100, true, sixteen, 1, false}, Case{30, 100, false, sixteen, 1, false},
          Case{20, 60, true, sixteen, 1, true}, Case{25, 80, true, direct, 1, true},
          Case{25, 80, false, indexed, 1, false}, Case{25, 80, false, none, 1, true},
          Case{25, 80, true, none, 7, false}}) {
        Screen screen = greyPage();
        put(screen, 5, 1, "coloured row", 15, c.background);
        put(screen, 5, 13, std::string(68, ' '), 15, c.background);
        TerminalState state = stateOf(c.rows, c.columns);
        TestTerminal terminal(c.rows, c.columns, c.bce);
        const TerminalCapabilities caps = capabilities(true, c.bce, c.form);
        const std::string out = frame(screen, state, caps);
        terminal.feed(out);
        const auto what = [&] {
            return std::to_string(c.columns) + "x" + std::to_string(c.rows) + " bce " +
                   std::to_string(c.bce) + ", " + nameOf(c.form) + ", background " +
                   std::to_string(c.background);
        };
        EXPECT_EQ(out.find("coloured row\x1b[K") != std::string::npos, c.erases) << what();
        EXPECT_TRUE(showsModel(terminal, screen, caps)) << what();
    }
}

TEST(Renderer, ClipsToASmallerTerminal) {
    for (const auto& [rows, columns] : {std::pair{24, 80}, std::pair{20, 60}, std::pair{1, 1}}) {
        Screen screen = greyPage();
        put(screen, 25, 1, "row twenty-five", 14, 4);
        put(screen, 3, 55, "past sixty, to column 80..", 10, 0);
        TerminalState state = stateOf(rows, columns);
        TestTerminal terminal(rows, columns);
        terminal.feed(frame(screen, state, capabilities()));
        put(screen, 25, 70, "more", 14, 4);
        put(screen, 2, 79, "xy", 14, 4);
        terminal.feed(frame(screen, state, capabilities(), true));
        EXPECT_TRUE(showsModel(terminal, screen, capabilities())) << columns << "x" << rows;
        EXPECT_EQ(terminal.cursorRow(), std::min(2, rows));
        EXPECT_EQ(terminal.cursorColumn(), columns);
    }
}

TEST(Renderer, FinalFrameLeavesTheCursorAtTheModelsCursor) {
    struct Case {
        int modelRow, modelColumn, rows, columns, row, column;
    };
    for (const Case& c :
         {Case{24, 1, 25, 80, 24, 1}, Case{24, 1, 24, 80, 24, 1}, Case{25, 81, 24, 80, 24, 80},
          Case{1, 81, 25, 100, 1, 80}, Case{12, 70, 20, 60, 12, 60}}) {
        Screen screen = greyPage();
        TerminalState state = stateOf(c.rows, c.columns);
        TestTerminal terminal(c.rows, c.columns);
        terminal.feed(frame(screen, state, capabilities()));
        screen.moveCursor(c.modelRow, c.modelColumn);
        const std::string out = frame(screen, state, capabilities(), true);
        terminal.feed(out);
        EXPECT_EQ(terminal.cursorRow(), c.row) << c.modelRow << "," << c.modelColumn;
        EXPECT_EQ(terminal.cursorColumn(), c.column) << c.modelRow << "," << c.modelColumn;
        EXPECT_EQ(frame(screen, state, capabilities(), true), "");  // already there
    }
}

// With autowrap on, a full row's text runs on into the next row with no
// move at all; the terminal's last cell goes out with autowrap off, so that
// nothing scrolls.
TEST(Renderer, FullRowsRunOnWithoutMoves) {
    for (const int rows : {25, 24}) {
        Screen screen = blankScreen();
        for (int row = 1; row <= 24; ++row) {
            put(screen, row, 1, std::string(80, static_cast<char>('A' + row)), 7, 0);
        }
        TerminalState state = stateOf(rows, 80);
        TestTerminal terminal(rows, 80);
        const TerminalCapabilities caps = capabilities();
        const std::string out = frame(screen, state, caps);
        terminal.feed(out);
        EXPECT_TRUE(showsModel(terminal, screen, caps)) << rows;
        EXPECT_EQ(terminal.scrolled(), 0) << rows;
        const std::string text = out.substr(out.find('B'));
        EXPECT_EQ(text.find_first_of("\r\n\x1b"), rows == 25 ? std::string::npos : 23 * 80 + 79)
            << rows;
        EXPECT_EQ(out.ends_with(caps.disableAutoMargins + "Y" + caps.enableAutoMargins), rows == 24)
            << rows;
    }
}

TEST(Renderer, ManyBellsRingOnce) {
    Screen screen = greyPage();
    TerminalState state = stateOf(25, 80);
    frame(screen, state, capabilities());
    screen.writeTeletype(std::string(500, '\a'));
    EXPECT_EQ(frame(screen, state, capabilities()), "\a");
    EXPECT_EQ(frame(screen, state, capabilities()), "");
}

// Every byte a cell can hold, in every attribute, comes out as a glyph in
// the renderer's own colour sequences: no file byte reaches the terminal as
// a control or escape.
TEST(Renderer, EveryByteOfTheModelBecomesAGlyph) {
    for (const bool utf8 : {true, false}) {
        Screen screen = blankScreen();
        for (int byte = 0; byte < 256; ++byte) {
            if (isConsoleControl(byte)) continue;
            screen.moveCursor(1 + byte / 64, 1 + byte % 64);
            screen.setAttribute(static_cast<std::uint8_t>(255 - byte));
            screen.writeText(std::string(1, static_cast<char>(byte)));
        }
        TerminalState state = stateOf(25, 80);
        TestTerminal terminal(25, 80);
        const std::string out = frame(screen, state, capabilities(utf8));
        terminal.feed(out);
        EXPECT_TRUE(showsModel(terminal, screen, capabilities(utf8))) << utf8;
        EXPECT_EQ(terminal.bells(), 0);
        if (!utf8) {
            for (const char c : out) {
                EXPECT_TRUE(c == '\x1b' || c == '\r' || c == '\n' || c == '\b' ||
                            (c >= ' ' && c <= '~'))
                    << int(c);
            }
        }
    }
}

TEST(Renderer, UnusableTerminalGetsNothing) {
    Screen screen = greyPage();
    TerminalState state = stateOf(25, 80);
    TerminalCapabilities caps = capabilities();
    caps.usable = false;
    EXPECT_EQ(renderFrame(screen, state, caps, true), "");
    EXPECT_EQ(startSequence(caps), "");
    EXPECT_EQ(endSequence(caps), "");
}

// Random changes, frame after frame, on terminals of several kinds (with and
// without the short moves, autowrap and LF that keeps the column): the
// terminal must always show the model, whatever path the renderer took, and
// never scroll.
TEST(Renderer, IncrementalFramesKeepTheTerminalEqualToTheModel) {
    struct Kind {
        int rows, columns;
        bool bce, utf8;
        ColourForm form;
        bool shortMoves = true, wraps = true, lineFeedReturns = false;
    };
    using enum ColourForm;
    std::mt19937 random(20240611);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (const Kind& kind :
         {Kind{25, 80, true, true, sixteen}, Kind{24, 80, false, true, indexed},
          Kind{20, 60, true, false, sixteen}, Kind{30, 100, true, true, direct},
          Kind{30, 100, false, false, none}, Kind{25, 80, true, true, none},
          Kind{25, 80, false, true, direct}, Kind{24, 80, true, true, sixteen, false, true},
          Kind{25, 80, true, true, sixteen, true, false},
          Kind{24, 80, true, true, none, true, true, true},
          Kind{20, 60, true, true, indexed, false, false, true}}) {
        Screen screen = blankScreen();
        TerminalState state = stateOf(kind.rows, kind.columns);
        state.lineFeedReturns = kind.lineFeedReturns;
        TestTerminal terminal(kind.rows, kind.columns, kind.bce);
        TerminalCapabilities caps = capabilities(kind.utf8, kind.bce, kind.form);
        if (!kind.shortMoves) caps.moves = ADDRESSES_ONLY;
        caps.marginWraps = kind.wraps;
        terminal.feed(caps.marginWraps ? caps.enableAutoMargins : caps.disableAutoMargins);
        for (int step = 0; step < 60; ++step) {
            for (int change = pick(0, 6); change > 0; --change) {
                const int row = pick(1, 25);
                const int column = pick(1, 80);
                const int foreground = pick(0, 3) == 0 ? pick(0, 31) : 7;
                const int background = pick(0, 3) == 0 ? pick(0, 7) : 0;
                std::string text(static_cast<std::size_t>(pick(1, 81 - column)), ' ');
                if (pick(0, 1) == 0) {
                    for (char& c : text) c = static_cast<char>(pick(0, 255));
                }
                put(screen, row, column, text, foreground, background);
            }
            if (step == 30) state.contentsKnown = false;  // as after a resize or continue
            const std::string out = frame(screen, state, caps, step % 10 == 9);
            terminal.feed(kind.lineFeedReturns ? lineFeedsAsReturns(out) : out);
            const auto what = [&] {
                return std::to_string(kind.columns) + "x" + std::to_string(kind.rows) + " " +
                       nameOf(kind.form) + (kind.shortMoves ? "" : ", addresses only") +
                       (kind.wraps ? "" : ", no autowrap") +
                       (kind.lineFeedReturns ? ", LF as CR LF" : "") + " step " +
                       std::to_string(step);
            };
            ASSERT_TRUE(showsModel(terminal, screen, caps)) << what();
            ASSERT_EQ(terminal.scrolled(), 0) << what();
            if (!kind.shortMoves) {
                ASSERT_EQ(out.find_first_of("\r\n\b"), std::string::npos) << what();
            }
        }
    }
}

// A full terminal with bce (or without colour) is cleared as most blank
// cells look, which then cost nothing: per row one cursor address, then the
// text, and a colour change where the colours change.
TEST(Renderer, FirstFrameOfAPageSendsLittleMoreThanItsText) {
    for (const ColourForm form : ALL_FORMS) {
        Screen screen = greyPage();
        drawStatusLayout(screen);
        std::size_t text = 0;
        for (int row = 1; row <= 25; ++row) {
            int end = 80;
            while (end > 0 && screen.cell(row, end).glyph == ' ' && row > 1) --end;
            text += static_cast<std::size_t>(end);
        }
        TerminalState state = stateOf(25, 80);
        const TerminalCapabilities caps = capabilities(form, form != ColourForm::none);
        const std::string out = frame(screen, state, caps);
        TestTerminal terminal(25, 80, caps.backgroundColourErase);
        terminal.feed(out);
        EXPECT_TRUE(showsModel(terminal, screen, caps)) << nameOf(form);
        EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << nameOf(form);
        EXPECT_LE(out.size(), text + 24 * 7 + FULL_CLEAR.size() + 4 * longestChange(form))
            << nameOf(form);
    }
}

TEST(Renderer, StartAndEndSequences) {
    TerminalCapabilities caps = fallbackCapabilities(true);
    EXPECT_EQ(startSequence(caps), "\x1b[?25l\x1b[?7h\x1b[?1h\x1b=");
    EXPECT_EQ(endSequence(caps), "\x1b[m\x1b[?7h\x1b[?25h\x1b[?1l\x1b>");
    caps.marginWraps = false;
    EXPECT_EQ(startSequence(caps), "\x1b[?25l\x1b[?7l\x1b[?1h\x1b=");
}

}  // namespace
}  // namespace tomepeek

namespace tomepeek {
namespace {

// The cursor goes where the final frame leaves it, the model's cursor
// clipped to the window; the prompt must not come over what that row shows.
TEST(Renderer, TheShellGetsAFreshLineOnlyWhenTheCursorsRowShowsText) {
    const TerminalCapabilities caps = fallbackCapabilities(true);
    const std::string lineEnd = caps.resetAttributes + "\r\n";
    struct Case {
        const char* what;
        int rows, columns;
        int textRow, textColumn;
        std::string_view text;
        std::uint8_t attribute;
        int cursorRow, cursorColumn;
        bool freshLine;
    };
    const std::string_view zeros("\0\0\0", 3);
    for (const Case& c : {
             Case{"blank row", 25, 80, 24, 1, "", 0x07, 24, 1, false},
             Case{"record on the row", 25, 80, 24, 1, "RECORD", 0x07, 24, 1, true},
             Case{"text only left of the cursor", 25, 80, 24, 1, "LEFT", 0x07, 24, 10, false},
             Case{"cursor past column 80", 25, 80, 24, 1, "", 0x07, 24, 81, false},
             Case{"blanks on grey", 25, 80, 24, 1, "    ", 0x70, 24, 1, true},
             Case{"zero bytes", 25, 80, 24, 1, zeros, 0x07, 24, 1, false},
             Case{"window's last row shows a record", 20, 60, 20, 1, "RECORD", 0x07, 24, 1, true},
             Case{"record only below the window", 20, 60, 24, 1, "RECORD", 0x07, 24, 1, false},
             Case{"record only right of the window", 20, 60, 20, 61, "RIGHT", 0x07, 24, 1, false},
             Case{"24 rows, record on row 24", 24, 80, 24, 1, "RECORD", 0x07, 24, 1, true},
             Case{"one row", 1, 80, 1, 1, "TOMEPEEK", 0x7F, 24, 1, true},
         }) {
        Screen screen;
        screen.moveCursor(c.textRow, c.textColumn);
        screen.setAttribute(c.attribute);
        screen.writeText(c.text);
        screen.moveCursor(c.cursorRow, c.cursorColumn);
        EXPECT_EQ(lineForTheShell(screen, stateOf(c.rows, c.columns), caps),
                  c.freshLine ? lineEnd : "")
            << c.what;
    }
}

// An entry that lacks civis, sgr0, rmam, rev and cub1, compiled for the
// test: none of those strings, nor another terminal's form of them, goes out.
TEST(Renderer, SendsOnlyWhatTheEntryHas) {
    const test_support::TemporaryDirectory directory;
    const std::string source = directory.write(
        "bare.ti",
        "tomepeek-bare|lacks civis sgr0 rmam rev cub1,\n"
        "\tam, xenl, cols#80, lines#25, colors#8, bold=\\E[1m, clear=\\E[H\\E[2J, cnorm=\\E[?25h,\n"
        "\tcr=\\r, cub=\\E[%p1%dD, cud=\\E[%p1%dB, cud1=\\n, cuf=\\E[%p1%dC,\n"
        "\tcup=\\E[%i%p1%d;%p2%dH, cuu=\\E[%p1%dA, el=\\E[K, smam=\\E[?7h,\n"
        "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n");
    const std::string terminfo = directory / "terminfo";
    ASSERT_EQ(std::system(("tic -x -o '" + terminfo + "' '" + source + "' 2>/dev/null").c_str()),
              0);
    const char* before = std::getenv("TERMINFO");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TERMINFO", terminfo.c_str(), 1);
    TerminalEnvironment environment;
    environment.term = "tomepeek-bare";
    const TerminalCapabilities caps = loadTerminalCapabilities(environment, true, {});
    before != nullptr ? ::setenv("TERMINFO", saved.c_str(), 1) : ::unsetenv("TERMINFO");
    ASSERT_TRUE(caps.usable);

    // A status line, records, the last cell of the last row, and a change
    // one column left of where the cursor stands.
    Screen screen = blankScreen();
    put(screen, 1, 1, std::string(80, ' '), 0, 7);
    put(screen, 1, 1, "TOMEPEEK", 15, 7);
    put(screen, 2, 1, "RECORD 1", 7, 0);
    put(screen, 25, 71, "LAST CELLS", 7, 0);
    TerminalState state = stateOf(25, 80);
    std::string out = startSequence(caps) + frame(screen, state, caps);
    put(screen, 2, 9, "x", 7, 0);
    put(screen, 2, 8, "y", 7, 0);
    out += frame(screen, state, caps) + lineForTheShell(screen, state, caps) + endSequence(caps);
    for (const std::string_view lacking :
         {"\x1b[?25l", "\x1b[m", "\x1b[;", "\x1b[?7l", "7m", "\b"}) {
        EXPECT_EQ(out.find(lacking), std::string::npos)
            << testing::PrintToString(std::string(lacking));
    }
    EXPECT_NE(out.find("LAST CELL"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);  // the entry's cnorm
}

}  // namespace
}  // namespace tomepeek
