// SPDX-License-Identifier: MIT
#include "console/screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/screen_text.h"

namespace tomepeek {
namespace {

using test_support::rowText;

std::string padded(std::string text) {
    // rowText without columns returns all 80 characters, so expected texts are filled up to the
    // same length; a longer text would be cut.
    text.resize(SCREEN_COLUMNS, ' ');
    return text;
}

// The column may be 81, which means the row is full and the wrap is still to come.
void expectCursor(const Screen& screen, int row, int column) {
    EXPECT_EQ(screen.cursorRow(), row);
    EXPECT_EQ(screen.cursorColumn(), column);
}

// Rows 1-25 begin with 'A' to 'Y'.
Screen letteredScreen() {
    Screen screen;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        screen.moveCursor(row, 1);
        // One character leaves the cursor in column 2, so writing on rows 24 and 25 does not
        // scroll the letters away.
        screen.writeText(std::string(1, static_cast<char>('A' + row - 1)));
    }
    // Clears the marks of this set-up, so a test sees only the rows it changes itself. The cursor
    // stays behind the last letter, on row 25, and tests move it first.
    screen.acknowledgeChanges();
    return screen;
}

// The foreground's low four bits are the colour and 16 adds blink as 128. Only the low three bits
// of the background count, times 16: 23 on 9 is 128 + 1 * 16 + 7 = 151, and 15 on 8 is just 15.
TEST(AttributeFor, CombinesBlinkBackgroundAndForeground) {
    const struct {
        int foreground, background, expected;
    } cases[] = {{7, 0, 7},     {0, 7, 112},  {15, 7, 127}, {16, 0, 128},
                 {31, 15, 255}, {23, 9, 151}, {15, 8, 15},  {0, 0, 0}};
    for (const auto& test : cases) {
        EXPECT_EQ(attributeFor(test.foreground, test.background), test.expected)
            << test.foreground << " on " << test.background;
    }
}

TEST(Screen, StartsBlankInLightGreyOnBlack) {
    const Screen screen;
    expectCursor(screen, 1, 1);
    EXPECT_EQ(screen.attribute(), 7);
    EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 7}));
    // A new screen reports no changes even though nobody has acknowledged it.
    EXPECT_FALSE(screen.anyRowChanged());
}

TEST(Screen, ClearBlanksEveryRowInTheCurrentAttribute) {
    Screen screen = letteredScreen();
    screen.setAttribute(0x1E);
    screen.moveCursor(25, 40);
    screen.clear();
    expectCursor(screen, 1, 1);
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            ASSERT_EQ(screen.cell(row, column), (Cell{' ', 0x1E})) << row << "," << column;
        }
        // Every row is marked, row 25 included, since clear is not limited to the scrolling
        // window.
        EXPECT_TRUE(screen.rowChanged(row)) << row;
    }
}

TEST(WriteText, WritesInTheCurrentAttributeAndAdvances) {
    Screen screen;
    screen.moveCursor(3, 10);
    screen.setAttribute(0x70);
    screen.writeText("abc");
    expectCursor(screen, 3, 13);
    EXPECT_EQ(screen.cell(3, 10), (Cell{'a', 0x70}));
    EXPECT_EQ(screen.cell(3, 12), (Cell{'c', 0x70}));
    // The cell after the text keeps attribute 7: setting an attribute affects later writes, not
    // cells already there.
    EXPECT_EQ(screen.cell(3, 13), (Cell{' ', 7}));
}

TEST(WriteText, TextThatDoesNotFitStartsOnTheNextRow) {
    Screen screen;
    screen.moveCursor(3, 75);
    screen.writeText("abcdefg");  // 7 characters, 6 columns left
    // The text is not split. The row it did not fit on stays blank and all seven characters go to
    // the next one.
    EXPECT_EQ(rowText(screen, 3), padded(""));
    EXPECT_EQ(rowText(screen, 4), padded("abcdefg"));
    expectCursor(screen, 4, 8);

    screen.moveCursor(5, 75);
    screen.writeText("uvwxyz");  // fits exactly
    EXPECT_EQ(rowText(screen, 5).substr(74), "uvwxyz");
    // Column 81 is a waiting state: the row is full, but the cursor moves down only when something
    // more is written.
    expectCursor(screen, 5, 81);

    screen.writeText("");  // an empty text does not end the line
    expectCursor(screen, 5, 81);
}

// In column 1 a text longer than a row has no better place to start, so it is written at once and
// broken after 80 characters.
TEST(WriteText, LongTextFromColumnOneWrapsAtColumnEightyOne) {
    Screen screen;
    screen.moveCursor(5, 1);
    screen.writeText(std::string(80, 'x') + "yz");
    EXPECT_EQ(rowText(screen, 5), std::string(80, 'x'));
    EXPECT_EQ(rowText(screen, 6), padded("yz"));
    expectCursor(screen, 6, 3);
}

TEST(WriteText, RecordsOfEightyBytesFillOneRowEach) {
    Screen screen;
    screen.moveCursor(2, 1);
    screen.writeText(std::string(80, 'a'));
    expectCursor(screen, 2, 81);
    // Starts from the column 81 state, so this record goes to row 3 directly and leaves no blank
    // row between the two.
    screen.writeText(std::string(80, 'b'));
    expectCursor(screen, 3, 81);
    EXPECT_EQ(rowText(screen, 2), std::string(80, 'a'));
    EXPECT_EQ(rowText(screen, 3), std::string(80, 'b'));
}

TEST(WriteLine, EndsTheLineOnceEvenAfterAFullRow) {
    Screen screen;
    screen.moveCursor(2, 1);
    screen.writeLine(std::string(80, 'c'));
    // The line end resolves the waiting wrap instead of adding to it; otherwise a full row would
    // be followed by an empty one and the cursor would be on row 4.
    expectCursor(screen, 3, 1);
    screen.writeLine("d");
    expectCursor(screen, 4, 1);
    screen.writeLine("");
    expectCursor(screen, 5, 1);
    EXPECT_EQ(rowText(screen, 2), std::string(80, 'c'));
    EXPECT_EQ(rowText(screen, 3), padded("d"));
}

// Rows 1 to 24 form the scrolling window and row 25 stands apart, so its text survives and it is
// not marked as changed.
TEST(Scrolling, LineEndOnRow24ScrollsTheWindowAndSparesRow25) {
    Screen screen = letteredScreen();
    screen.setAttribute(0x1E);
    screen.moveCursor(24, 5);
    screen.writeLine("z");
    expectCursor(screen, 24, 1);
    EXPECT_EQ(rowText(screen, 1), padded("B"));
    EXPECT_EQ(rowText(screen, 22), padded("W"));
    // The X was on row 24 when the z joined it in column 5; the line end then moved both up one
    // row.
    EXPECT_EQ(rowText(screen, 23), padded("X   z"));
    EXPECT_EQ(screen.cell(23, 5), (Cell{'z', 0x1E}));
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        // The row scrolled in takes the current attribute, not that of the rows around it.
        ASSERT_EQ(screen.cell(24, column), (Cell{' ', 0x1E})) << column;
    }
    EXPECT_EQ(rowText(screen, 25), padded("Y"));
    for (int row = 1; row <= WINDOW_ROWS; ++row) EXPECT_TRUE(screen.rowChanged(row)) << row;
    EXPECT_FALSE(screen.rowChanged(25));
}

// Row 25 does not scroll even when the line ends on it: the q stays there, the window moves up,
// and the cursor lands on row 24.
TEST(Scrolling, LineEndOnRow25ScrollsTheWindowAndMovesUpIntoIt) {
    Screen screen = letteredScreen();
    screen.moveCursor(25, 3);
    screen.writeLine("q");
    expectCursor(screen, 24, 1);
    EXPECT_EQ(rowText(screen, 25), padded("Y q"));
    EXPECT_EQ(rowText(screen, 23), padded("X"));
    EXPECT_EQ(rowText(screen, 24), padded(""));
}

// Eighty characters fill row 24 without scrolling. Only the 81st causes the scroll, so it lands on
// the new row 24 while the full row moves to 23.
TEST(Scrolling, WrapOnTheLastWindowRowScrollsBeforeTheCharacter) {
    Screen screen = letteredScreen();
    screen.moveCursor(24, 1);
    screen.writeText(std::string(80, 'x') + "!");
    EXPECT_EQ(rowText(screen, 23), std::string(80, 'x'));
    EXPECT_EQ(rowText(screen, 24), padded("!"));
    EXPECT_EQ(rowText(screen, 22), padded("W"));
    expectCursor(screen, 24, 2);
}

TEST(Scrolling, ManyScrollsKeepTheRowsInOrder) {
    Screen screen;
    for (int line = 0; line < 60; ++line) screen.writeLine("line " + std::to_string(line));
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(rowText(screen, row), padded("line " + std::to_string(36 + row))) << row;
    }
    EXPECT_EQ(rowText(screen, 24), padded(""));
    EXPECT_EQ(rowText(screen, 25), padded(""));
}

// The stops are columns 9, 17 and so on to 73, then 81. From 73 or 80 the tab just fills the row,
// and from 81 it first wraps and then blanks columns 1 to 8 of row 4.
TEST(ControlCodes, TabWritesBlanksToTheNextStop) {
    const struct {
        int from, toRow, toColumn;
    } cases[] = {{1, 3, 9},   {2, 3, 9},   {8, 3, 9},   {9, 3, 17},
                 {72, 3, 73}, {73, 3, 81}, {80, 3, 81}, {81, 4, 9}};
    for (const auto& test : cases) {
        Screen screen;
        for (int row = 3; row <= 4; ++row) {
            screen.moveCursor(row, 1);
            // Both rows are filled with x so that the blanks a tab writes can be told from cells
            // it never touched.
            screen.writeText(std::string(80, 'x'));
        }
        screen.setAttribute(0x4F);
        screen.moveCursor(3, test.from);
        screen.writeText("\t");
        expectCursor(screen, test.toRow, test.toColumn);
        // When the tab ended on row 4 its blanks began in column 1, not where the cursor started.
        const int firstBlank = test.toRow == 3 ? test.from : 1;
        for (int column = firstBlank; column < test.toColumn; ++column) {
            EXPECT_EQ(screen.cell(test.toRow, column), (Cell{' ', 0x4F}))
                << "from " << test.from << " column " << column;
        }
        // Column 81 is no cell and must not be read. Otherwise the stop itself must still hold its
        // x, so the tab wrote no blank too many.
        if (test.toColumn <= SCREEN_COLUMNS) {
            EXPECT_EQ(screen.cell(test.toRow, test.toColumn).glyph, 'x') << "from " << test.from;
        }
    }
}

TEST(ControlCodes, LineEndsHomeAndClear) {
    Screen screen;
    screen.moveCursor(3, 10);
    // In writeText a carriage return and a line feed each end the line by themselves, unlike in
    // writeTeletype, where they are separate moves.
    screen.writeText("a\rb\nc");
    EXPECT_EQ(screen.cell(3, 10).glyph, 'a');
    EXPECT_EQ(rowText(screen, 4), padded("b"));
    EXPECT_EQ(rowText(screen, 5), padded("c"));
    expectCursor(screen, 5, 2);

    // This code only takes the cursor to the top left corner; the text already on the screen
    // stays.
    screen.writeText("\v!");
    EXPECT_EQ(screen.cell(1, 1).glyph, '!');
    expectCursor(screen, 1, 2);

    screen.setAttribute(0x17);
    // The form feed clears in the attribute set just before it, as the far corner shows, and the
    // plus then goes into the first cell.
    screen.writeText("\f+");
    EXPECT_EQ(rowText(screen, 4), padded(""));
    EXPECT_EQ(screen.cell(1, 1), (Cell{'+', 0x17}));
    EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 0x17}));
    expectCursor(screen, 1, 2);
}

TEST(ControlCodes, BellRingsWithoutWriting) {
    Screen screen;
    screen.moveCursor(2, 5);
    screen.writeText("\a\a");
    // Bells are counted rather than merged, so two codes give two, until acknowledgeChanges sets
    // the count back to zero.
    EXPECT_EQ(screen.pendingBells(), 2);
    expectCursor(screen, 2, 5);
    EXPECT_FALSE(screen.anyRowChanged());
    screen.acknowledgeChanges();
    EXPECT_EQ(screen.pendingBells(), 0);
}

// Movement is held at the edges instead of wrapping or scrolling. Row 25 is special: up leads from
// it into the window, but down neither leaves it nor enters it from row 24.
TEST(ControlCodes, CursorKeysMoveInsideTheWindowAndStopAtItsEdges) {
    const struct {
        char code;
        int row, column, toRow, toColumn;
    } cases[] = {
        {28, 5, 5, 5, 6}, {28, 5, 80, 5, 80},                      // right
        {29, 5, 5, 5, 4}, {29, 5, 1, 5, 1},                        // left
        {30, 5, 5, 4, 5}, {30, 1, 5, 1, 5},   {30, 25, 5, 24, 5},  // up
        {31, 5, 5, 6, 5}, {31, 24, 5, 24, 5}, {31, 25, 5, 25, 5},  // down
    };
    for (const auto& test : cases) {
        Screen screen;
        screen.moveCursor(test.row, test.column);
        screen.writeText(std::string(1, test.code));
        EXPECT_EQ(screen.cursorRow(), test.toRow) << int{test.code} << " from " << test.row;
        EXPECT_EQ(screen.cursorColumn(), test.toColumn)
            << int{test.code} << " from " << test.column;
        // Moving the cursor touches no cell, so no row may be marked.
        EXPECT_FALSE(screen.anyRowChanged());
    }
}

// Only a text started in column 1 can carry the cursor past column 80 and
// still hold a control behind it; from mid-row the fit rule starts a new row.
TEST(ControlCodes, CursorKeysInTheColumn81State) {
    const std::string fullRow(80, 'x');
    Screen screen;
    screen.moveCursor(5, 1);
    screen.writeText(fullRow + "\x1c");  // right: stays past the row's end
    expectCursor(screen, 5, 81);
    screen.moveCursor(6, 1);
    screen.writeText(fullRow + "\x1d" + "y");  // left: back onto column 80
    // The cursor was moved back onto the last column, so the y replaces the final x instead of
    // wrapping to row 7.
    EXPECT_EQ(screen.cell(6, 80).glyph, 'y');
    expectCursor(screen, 6, 81);
}

TEST(ControlCodes, OtherCodesShowTheirGlyphs) {
    Screen screen;
    // Built from a list of characters because a string made from a literal would end at the
    // leading zero byte.
    const std::string codes{'\0', '\b', '\x1b', '\x7f', '\xb3', '\xff'};
    screen.writeText(codes);
    // Backspace and escape are ordinary glyphs for writeText; only writeTeletype treats backspace
    // as a movement.
    EXPECT_EQ(rowText(screen, 1), padded(codes));
    expectCursor(screen, 1, 7);
}

TEST(ChangeTracking, MarksOnlyRowsWhoseCellsChange) {
    Screen screen;
    screen.moveCursor(3, 1);
    screen.writeText("abc");
    EXPECT_TRUE(screen.rowChanged(3));
    EXPECT_FALSE(screen.rowChanged(2));
    screen.acknowledgeChanges();
    EXPECT_FALSE(screen.anyRowChanged());

    screen.moveCursor(3, 1);
    screen.writeText("abc");  // the same glyphs in the same attribute
    screen.moveCursor(10, 10);
    // Neither rewriting equal cells nor moving the cursor counts as a change, so a row is marked
    // by comparing cells, not by being written to.
    EXPECT_FALSE(screen.anyRowChanged());

    // The glyph stays the same and only its attribute differs, which is enough to mark the row.
    screen.setAttribute(0x70);
    screen.moveCursor(3, 2);
    screen.writeText("b");
    EXPECT_TRUE(screen.rowChanged(3));
}

TEST(Teletype, RunTimeReportLandsOnRowsTwoAndFour) {
    Screen screen;
    screen.clear();
    // From row 1 the leading line feed goes to row 2 and the one at the end to row 3. The second
    // report starts with another, which is why its text stands on row 4 and the cursor ends on row
    // 5.
    screen.writeTeletype("\r\nOverflow in module X at address 0000:0000\r\n");
    screen.writeTeletype("\r\nHit any key\r\n");
    EXPECT_EQ(rowText(screen, 1), padded(""));
    EXPECT_EQ(rowText(screen, 2), padded("Overflow in module X at address 0000:0000"));
    EXPECT_EQ(rowText(screen, 3), padded(""));
    EXPECT_EQ(rowText(screen, 4), padded("Hit any key"));
    expectCursor(screen, 5, 1);
}

TEST(Teletype, KeepsEachCellsAttribute) {
    Screen screen;
    screen.setAttribute(0x70);
    screen.writeText("....");
    // Neither this attribute nor its colours may appear below: teletype output changes glyphs
    // only, so columns 3 and 4 keep 0x70 and the unwritten column 5 keeps 7.
    screen.setAttribute(0x1F);
    screen.moveCursor(1, 3);
    // The tab has no special meaning here and is stored as a glyph, moving the cursor by one
    // column.
    screen.writeTeletype("ab\t");
    EXPECT_EQ(screen.cell(1, 3), (Cell{'a', 0x70}));
    EXPECT_EQ(screen.cell(1, 4), (Cell{'b', 0x70}));
    EXPECT_EQ(screen.cell(1, 5), (Cell{'\t', 0x07}));
    expectCursor(screen, 1, 6);
}

TEST(Teletype, CarriageReturnLineFeedAndBackspaceAreSeparate) {
    Screen screen;
    screen.moveCursor(3, 7);
    screen.writeTeletype("\n");
    // A line feed alone moves down and keeps the column; returning to column 1 takes a carriage
    // return.
    expectCursor(screen, 4, 7);
    screen.writeTeletype("xy\b\bz\r");
    // The backspaces step from column 9 to 7 without erasing, so z replaces the x and the y
    // remains.
    EXPECT_EQ(rowText(screen, 4).substr(6, 3), "zy ");
    expectCursor(screen, 4, 1);
    screen.writeTeletype("\b\a");
    // Backspace stops at column 1 and does not climb to the row above.
    expectCursor(screen, 4, 1);
    EXPECT_EQ(screen.pendingBells(), 1);
}

TEST(Teletype, LineFeedScrollsFromRows24And25) {
    Screen screen = letteredScreen();
    screen.moveCursor(24, 9);
    screen.writeTeletype("\n");
    // Column 9 is kept even though the line feed scrolled the window.
    expectCursor(screen, 24, 9);
    EXPECT_EQ(rowText(screen, 1), padded("B"));
    EXPECT_EQ(rowText(screen, 24), padded(""));
    EXPECT_EQ(rowText(screen, 25), padded("Y"));

    screen.moveCursor(25, 2);
    screen.writeTeletype("\n");
    // From row 25 the window scrolls as well and the cursor moves up into it, again keeping its
    // column. This second scroll brings C to the top.
    expectCursor(screen, 24, 2);
    EXPECT_EQ(rowText(screen, 1), padded("C"));
    EXPECT_EQ(rowText(screen, 25), padded("Y"));
}

// A record is written with loops laid out for exactly its length; written as
// 79 bytes and one, it takes the loops for any length. Both must leave the
// same screen: cells, cursor, changed rows and bells, from the same history.
TEST(WriteText, ARecordWrittenWholeOrInPiecesLeavesTheSameScreen) {
    // A fixed seed gives the same records in every run, so the trial number in a failure message
    // can be reproduced.
    std::mt19937 random(20261225);
    // The ten codes writeText acts on; all other bytes are shown as glyphs.
    const std::string controls = "\x07\x09\x0a\x0b\x0c\x0d\x1c\x1d\x1e\x1f";
    Screen whole = letteredScreen();
    Screen pieces = letteredScreen();
    for (int trial = 0; trial < 2000; ++trial) {
        std::string record(SCREEN_COLUMNS, '\0');
        for (char& byte : record) byte = static_cast<char>(random() % 256);
        // Most records hold no control, as text and the zeros past the end do.
        for (char& byte : record) {
            // Controls survive only in trials divisible by 4; in the other three quarters they
            // become zero bytes, which print as glyphs.
            if (controls.find(byte) != std::string::npos && trial % 4 != 0) byte = '\0';
        }
        // A control written alone after a full row would meet the fit rule first and start a new
        // row, while inside a whole record it acts in the column 81 state. The two ways may differ
        // there, so the last byte is never a control.
        if (controls.find(record.back()) != std::string::npos) record.back() = 'x';
        const int row = 1 + static_cast<int>(random() % SCREEN_ROWS);
        const auto attribute = static_cast<std::uint8_t>(random());
        for (Screen* screen : {&whole, &pieces}) {
            // Marks and bells are reset on both screens, but cells are not, so each trial builds
            // on the contents left by all earlier ones.
            screen->acknowledgeChanges();
            // Column 1 lets the whole record start without the fit rule, and any row from 1 to 25
            // may come up, so scrolling is covered too.
            screen->moveCursor(row, 1);
            screen->setAttribute(attribute);
        }
        whole.writeText(record);
        pieces.writeText(std::string_view(record).substr(0, SCREEN_COLUMNS - 1));
        pieces.writeText(std::string_view(record).substr(SCREEN_COLUMNS - 1));
        // Assertions stop at the first difference, because once the screens disagree every later
        // trial would fail as well.
        ASSERT_EQ(whole.cursorRow(), pieces.cursorRow()) << "trial " << trial;
        ASSERT_EQ(whole.cursorColumn(), pieces.cursorColumn()) << "trial " << trial;
        ASSERT_EQ(whole.pendingBells(), pieces.pendingBells()) << "trial " << trial;
        for (int r = 1; r <= SCREEN_ROWS; ++r) {
            ASSERT_EQ(whole.rowChanged(r), pieces.rowChanged(r))
                << "trial " << trial << " row " << r;
            for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
                ASSERT_EQ(whole.cell(r, column), pieces.cell(r, column))
                    << "trial " << trial << " at " << r << "," << column;
            }
        }
    }
}

TEST(Teletype, WrapsAfterColumnEighty) {
    Screen screen = letteredScreen();
    screen.moveCursor(24, 1);
    screen.writeTeletype(std::string(80, 'w'));
    // Filling the row does not scroll yet; as with writeText, the wrap waits for the next
    // character.
    expectCursor(screen, 24, 81);
    screen.writeTeletype("v");
    // The v triggered the scroll before it was written, so the full row moved up intact.
    EXPECT_EQ(rowText(screen, 23), std::string(80, 'w'));
    EXPECT_EQ(rowText(screen, 24), padded("v"));
    expectCursor(screen, 24, 2);
}

}  // namespace
}  // namespace tomepeek
