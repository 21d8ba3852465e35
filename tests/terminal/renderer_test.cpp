#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/ascii_glyphs.h"
#include "console/code_page_437.h"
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

TerminalCapabilities capabilities(bool utf8 = true, bool bce = true, int colors = 16) {
    TerminalCapabilities caps = fallbackCapabilities(utf8);
    caps.backgroundColorErase = bce;
    caps.colors = colors;
    return caps;
}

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
// painted outside the model's 80x25.
::testing::AssertionResult showsModel(const TestTerminal& terminal, const Screen& model,
                                      bool utf8 = true) {
    if (!terminal.problems().empty()) {
        return ::testing::AssertionFailure() << "problem: " << terminal.problems().front();
    }
    for (int row = 1; row <= terminal.rows(); ++row) {
        for (int column = 1; column <= terminal.columns(); ++column) {
            const TestTerminal::Cell& shown = terminal.at(row, column);
            const auto where = [&] {
                return " at " + std::to_string(row) + "," + std::to_string(column);
            };
            if (row > SCREEN_ROWS || column > SCREEN_COLUMNS) {
                if (shown.character != U' ' || shown.background != TestTerminal::DEFAULT_COLOUR) {
                    return ::testing::AssertionFailure() << "painted outside the model" << where();
                }
                continue;
            }
            const Cell& cell = model.cell(row, column);
            const char32_t expected = utf8 ? codePage437ToUnicode(cell.glyph)
                                           : static_cast<char32_t>(asciiStandIn(cell.glyph));
            if (shown.character != expected || shown.background != ((cell.attribute >> 4) & 7)) {
                return ::testing::AssertionFailure() << "wrong glyph or background" << where();
            }
            if (expected != U' ' && (shown.foreground != (cell.attribute & 15) ||
                                     shown.blink != ((cell.attribute & 0x80) != 0))) {
                return ::testing::AssertionFailure() << "wrong foreground or blink" << where();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Renderer, FirstFrameClearsInDefaultColoursThenPaintsExplicitColours) {
    Screen screen = blankScreen();
    put(screen, 1, 1, "AB", 15, 1);
    put(screen, 1, 3, "c", 20, 4);
    TerminalState state = stateOf(3, 10);
    EXPECT_EQ(frame(screen, state, capabilities()),
              std::string(FULL_CLEAR) +
                  "\x1b[0;97;44mAB\x1b[5;31;41mc\x1b[25;37;40m\x1b[K"
                  "\x1b[2;1H\x1b[K\x1b[3;1H\x1b[K");
    EXPECT_TRUE(state.contentsKnown);
    EXPECT_EQ(frame(screen, state, capabilities()), "");
}

TEST(Renderer, PcColoursMapToAnsiColours) {
    struct Case {
        int foreground;
        int background;
        int colors;
        const char* rendition;
    };
    const Case cases[] = {
        {7, 0, 16, "0;37;40"},     {1, 0, 16, "0;34;40"},    {4, 0, 16, "0;31;40"},
        {3, 0, 16, "0;36;40"},     {6, 0, 16, "0;33;40"},    {2, 5, 16, "0;32;45"},
        {0, 7, 16, "0;30;47"},     {8, 0, 16, "0;90;40"},    {9, 0, 16, "0;94;40"},
        {12, 0, 16, "0;91;40"},    {14, 1, 16, "0;93;44"},   {15, 7, 16, "0;97;47"},
        {5, 12, 16, "0;35;41"},    {23, 6, 16, "0;5;37;43"}, {31, 3, 16, "0;5;97;46"},
        {7, 0, 8, "0;37;40"},      {14, 1, 8, "0;1;33;44"},  {8, 0, 8, "0;1;30;40"},
        {28, 2, 8, "0;5;1;31;42"},
    };
    for (const Case& c : cases) {
        Screen screen = blankScreen();
        put(screen, 1, 1, "X", c.foreground, c.background);
        TerminalState state = stateOf(1, 1);
        EXPECT_EQ(frame(screen, state, capabilities(true, true, c.colors)),
                  std::string(FULL_CLEAR) + "\x1b[" + c.rendition + "mX")
            << c.foreground << " on " << c.background << ", " << c.colors << " colours";
    }
}

TEST(Renderer, ColourChangesSendOnlyWhatChanges) {
    struct Case {
        int fromForeground, fromBackground, toForeground, toBackground, colors;
        const char* change;
    };
    const Case cases[] = {
        {7, 0, 15, 0, 16, "97"}, {7, 0, 7, 1, 16, "44"},  {15, 7, 0, 7, 16, "30"},
        {7, 0, 23, 0, 16, "5"},  {23, 0, 7, 0, 16, "25"}, {7, 0, 15, 0, 8, "1"},
        {15, 0, 7, 0, 8, "22"},  {15, 0, 9, 0, 8, "34"},  {14, 1, 4, 2, 8, "22;31;42"},
    };
    for (const Case& c : cases) {
        Screen screen = blankScreen();
        put(screen, 1, 1, "a", c.fromForeground, c.fromBackground);
        put(screen, 1, 2, "b", c.toForeground, c.toBackground);
        TerminalState state = stateOf(1, 2);
        const std::string out = frame(screen, state, capabilities(true, true, c.colors));
        EXPECT_TRUE(out.ends_with(std::string("a\x1b[") + c.change + "mb"))
            << c.fromForeground << "/" << c.fromBackground << " to " << c.toForeground << "/"
            << c.toBackground << ": " << out;
    }
}

TEST(Renderer, LaterFramesSendOnlyTheChangedCells) {
    Screen screen = greyPage();
    TerminalState state = stateOf(25, 80);
    const TerminalCapabilities caps = capabilities();
    frame(screen, state, caps);

    // Across a short gap the unchanged cells are cheaper than a move; across
    // a long one, or to another row, a move is.
    put(screen, 3, 5, "1", 7, 0);
    put(screen, 3, 8, "2", 7, 0);
    put(screen, 3, 40, "3", 7, 0);
    put(screen, 4, 1, "4", 7, 0);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[3;5H1e 2\x1b[3;40H3\x1b[4;1H4");

    put(screen, 10, 30, "Z", 7, 0);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[10;30HZ");

    // A gap in other colours is not worth rewriting.
    put(screen, 10, 30, "Y", 15, 0);
    put(screen, 10, 32, "X", 15, 0);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[10;30H\x1b[97mY\x1b[10;32HX");
}

TEST(Renderer, OneChangedStatusRowIsSmall) {
    Screen screen = greyPage();
    drawStatusLayout(screen);
    TerminalState state = stateOf(25, 80);
    const TerminalCapabilities caps = capabilities();
    frame(screen, state, caps);
    put(screen, 1, 17, " 2 ", 0, 7);
    put(screen, 1, 28, " 48 ", 0, 7);
    EXPECT_EQ(frame(screen, state, caps), "\x1b[1;18H\x1b[30;47m2\x1b[1;29H48");

    put(screen, 12, 1, std::string(80, '='), 14, 1);
    EXPECT_LE(frame(screen, state, caps).size(), 100u);
}

// Per row a move and an erase (about ten bytes) on top of the text itself;
// colours once. Blank tails without bce cost their blanks.
TEST(Renderer, FullRepaintOfAPageStaysSmall) {
    std::size_t text = 0;
    const Screen page = greyPage();
    for (int row = 1; row <= 24; ++row) {
        int end = 80;
        while (end > 0 && page.cell(row, end).glyph == ' ') --end;
        text += static_cast<std::size_t>(end);
    }
    const std::size_t overhead = FULL_CLEAR.size() + 10;

    Screen screen = greyPage();
    TerminalState withErase = stateOf(24, 80);
    EXPECT_LE(frame(screen, withErase, capabilities()).size(),
              text + std::size_t{24} * 10 + overhead);

    screen = greyPage();
    TerminalState withoutErase = stateOf(24, 80);
    const std::string padded = frame(screen, withoutErase, capabilities(true, false));
    EXPECT_EQ(padded.find("\x1b[K"), std::string::npos);
    EXPECT_LE(padded.size(), std::size_t{24} * (80 + 7) + overhead);

    screen = greyPage();
    drawStatusLayout(screen);
    TerminalState status = stateOf(25, 80);
    EXPECT_LE(frame(screen, status, capabilities()).size(),
              text + std::size_t{80} + std::size_t{25} * 10 + overhead);
}

TEST(Renderer, ErasesToLineEndOnlyWhereTheTerminalErasesInColourUpToItsLastColumn) {
    struct Case {
        int rows, columns;
        bool bce;
        bool erases;
    };
    for (const Case& c :
         {Case{25, 80, true, true}, Case{25, 80, false, false}, Case{25, 100, true, false},
          Case{30, 100, false, false}, Case{20, 60, true, true}}) {
        Screen screen = greyPage();
        put(screen, 5, 1, "blue row", 15, 1);
        put(screen, 5, 9, std::string(72, ' '), 15, 1);
        TerminalState state = stateOf(c.rows, c.columns);
        TestTerminal terminal(c.rows, c.columns, c.bce);
        const TerminalCapabilities caps = capabilities(true, c.bce);
        const std::string out = frame(screen, state, caps);
        terminal.feed(out);
        EXPECT_EQ(out.find("\x1b[K") != std::string::npos, c.erases) << c.columns << c.bce;
        EXPECT_TRUE(showsModel(terminal, screen)) << c.columns << "x" << c.rows << " " << c.bce;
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
        EXPECT_TRUE(showsModel(terminal, screen)) << columns << "x" << rows;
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
        EXPECT_TRUE(showsModel(terminal, screen, utf8)) << utf8;
        EXPECT_EQ(terminal.bells(), 0);
        if (!utf8) {
            for (const char c : out) EXPECT_TRUE(c == '\x1b' || (c >= ' ' && c <= '~')) << int(c);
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

// Random changes, frame after frame, on terminals of several kinds: the
// terminal must always show the model, whatever path the renderer took.
TEST(Renderer, IncrementalFramesKeepTheTerminalEqualToTheModel) {
    struct Kind {
        int rows, columns;
        bool bce, utf8;
        int colors;
    };
    std::mt19937 random(20240611);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (const Kind& kind :
         {Kind{25, 80, true, true, 16}, Kind{24, 80, false, true, 16}, Kind{20, 60, true, false, 8},
          Kind{30, 100, true, true, 16}, Kind{30, 100, false, false, 8}}) {
        Screen screen = blankScreen();
        TerminalState state = stateOf(kind.rows, kind.columns);
        TestTerminal terminal(kind.rows, kind.columns, kind.bce);
        const TerminalCapabilities caps = capabilities(kind.utf8, kind.bce, kind.colors);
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
            terminal.feed(frame(screen, state, caps, step % 10 == 9));
            ASSERT_TRUE(showsModel(terminal, screen, kind.utf8))
                << kind.columns << "x" << kind.rows << " step " << step;
        }
    }
}

// A full terminal with bce is cleared in the colours of most blank cells,
// which then cost nothing: per row one cursor address, then the text.
TEST(Renderer, FirstFrameOfAPageSendsLittleMoreThanItsText) {
    Screen screen = greyPage();
    drawStatusLayout(screen);
    std::size_t text = 0;
    for (int row = 1; row <= 25; ++row) {
        int end = 80;
        while (end > 0 && screen.cell(row, end).glyph == ' ' && row > 1) --end;
        text += static_cast<std::size_t>(end);
    }
    TerminalState state = stateOf(25, 80);
    const std::string out = frame(screen, state, capabilities());
    TestTerminal terminal(25, 80);
    terminal.feed(out);
    EXPECT_TRUE(showsModel(terminal, screen));
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
    EXPECT_LE(out.size(), text + std::size_t{24} * 7 + FULL_CLEAR.size() + 40);
}

TEST(Renderer, StartAndEndSequences) {
    const TerminalCapabilities caps = fallbackCapabilities(true);
    EXPECT_EQ(startSequence(caps), "\x1b[?25l\x1b[?7l\x1b[?1h\x1b=");
    EXPECT_EQ(endSequence(caps), "\x1b[m\x1b[?7h\x1b[?25h\x1b[?1l\x1b>");
}

}  // namespace
}  // namespace tomepeek

namespace tomepeek {
namespace {

TEST(Renderer, TheShellGetsAFreshLineOnlyWhenTheCursorsRowHoldsText) {
    const TerminalCapabilities caps = fallbackCapabilities(true);
    const std::string lineEnd = caps.resetAttributes + "\r\n";
    struct Case {
        const char* what;
        int row, column;
        std::string_view text;
        std::uint8_t attribute;
        bool freshLine;
    };
    for (const Case& c : {Case{"blank row", 24, 1, "", 0x07, false},
                          Case{"record on the row", 24, 1, "RECORD", 0x07, true},
                          Case{"text only left of the cursor", 24, 10, "LEFT", 0x07, false},
                          Case{"cursor past column 80", 24, 81, "", 0x07, false},
                          Case{"blanks on grey", 24, 1, "    ", 0x70, true},
                          Case{"zero bytes", 24, 1, std::string_view("\0\0\0", 3), 0x07, false}}) {
        Screen screen;
        screen.moveCursor(c.row, 1);
        screen.setAttribute(c.attribute);
        screen.writeText(c.text);
        screen.moveCursor(c.row, c.column);
        EXPECT_EQ(lineForTheShell(screen, caps), c.freshLine ? lineEnd : "") << c.what;
    }
}

}  // namespace
}  // namespace tomepeek
