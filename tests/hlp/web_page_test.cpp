// SPDX-License-Identifier: MIT
#include "hlp/web_page.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_ops.h"
#include "hlp/viewer_screens.h"
#include "support/temporary_directory.h"

namespace tomepeek::hlp {
namespace {

// A cell as the page shows it: its text and the colours its classes give.
struct ShownCell {
    // One character in UTF-8, which may be up to four bytes long.
    std::string text;
    std::string foreground;
    std::string background;
    bool blinks = false;
};

using ShownRow = std::vector<ShownCell>;

// Puts a page together in its required order: start, screens numbered from 1, end.
std::string wholePage(const std::vector<Screen>& screens) {
    std::string page = webPageStart("help.hlp");
    int index = 0;
    for (const Screen& screen : screens) page += webPageScreen(screen, ++index);
    return page + webPageEnd();
}

// The result is a view into text and must not outlive it. A missing before fails the test and
// gives an empty view; a missing after lets the view run to the end of text.
std::string_view between(std::string_view text, std::string_view before, std::string_view after) {
    const auto start = text.find(before);
    EXPECT_NE(start, std::string_view::npos) << before;
    if (start == std::string_view::npos) return {};
    text.remove_prefix(start + before.size());
    return text.substr(0, text.find(after));
}

// Reads a screen's part of the page back into cells, as a browser would
// lay it out: the grid's colours, each class's colour, the escapes undone.
class PageReader {
  public:
    // Copies the colours it needs out of the style sheet, so the reader does not depend on the
    // page afterwards. It has to see the whole page, while rows() is given just the part that
    // starts at the wanted screen.
    explicit PageReader(std::string_view page) {
        const std::string_view style = between(page, "<style>", "</style>");
        const std::string_view grid = between(style, "pre{", "}");
        // The leading semicolon keeps this from matching inside a longer property name such as
        // background-color.
        gridForeground_ = between(grid, ";color:", ";");
        gridBackground_ = between(grid, ";background:", ";");
        // The rules of one property: .name{property:#RRGGBB}
        for (auto rule = style.find('.'); rule != std::string_view::npos;
             rule = style.find('.', rule + 1)) {
            const std::string_view rest = style.substr(rule + 1);
            const auto open = rest.find('{');
            const auto colon = rest.find(':');
            const auto close = rest.find('}');
            // Passes over dots that do not begin a simple class rule. npos is the largest value,
            // so a missing colon also ends up here, through close < colon.
            if (open == std::string_view::npos || colon < open || close < colon) continue;
            const std::string_view property = rest.substr(open + 1, colon - open - 1);
            if (property == "color" || property == "background") {
                colours_[std::string(rest.substr(0, open))] = {
                    std::string(property), std::string(rest.substr(colon + 1, close - colon - 1))};
            }
        }
    }

    // Walks the markup of the first <pre> in part. A span's style applies to the characters up to
    // its end tag, which brings back the grid's colours; spans are not expected to nest, since no
    // outer style is remembered.
    std::vector<ShownRow> rows(std::string_view part) const {
        const auto start = part.find("<pre>") + 5;
        part = part.substr(start, part.find("</pre>") - start);
        std::vector<ShownRow> rows(1);
        ShownCell style{"", gridForeground_, gridBackground_};
        while (!part.empty()) {
            if (part.starts_with("<span class=\"")) {
                const auto end = part.find("\">");
                // 13 is the length of the opening text just matched, so the class list runs from
                // there to the closing quote.
                style = styled(std::string(part.substr(13, end - 13)));
                part.remove_prefix(end + 2);
            } else if (part.starts_with("</span>")) {
                style = {"", gridForeground_, gridBackground_};
                part.remove_prefix(7);
            } else if (part.front() == '\n') {
                rows.emplace_back();
                part.remove_prefix(1);
            } else {
                ShownCell cell = style;
                cell.text = nextCharacter(part);
                rows.back().push_back(cell);
            }
        }
        // Each line end opens a new row, so the one after the last row leaves an empty row that is
        // not part of the screen.
        rows.pop_back();  // after the last row's line end
        return rows;
    }

  private:
    ShownCell styled(const std::string& classes) const {
        // Starts from the grid's colours, so a span with a class for one colour leaves the other
        // as the grid has it.
        ShownCell cell{"", gridForeground_, gridBackground_};
        std::istringstream names(classes);
        for (std::string name; names >> name;) {
            // "k" marks blinking and carries no colour, so it is not looked up among the colour
            // rules.
            if (name == "k") {
                cell.blinks = true;
                continue;
            }
            const auto found = colours_.find(name);
            EXPECT_NE(found, colours_.end()) << "no rule for class " << name;
            // EXPECT_NE records the failure but goes on, so the end iterator must not reach the
            // lines below.
            if (found == colours_.end()) continue;
            (found->second.first == "color" ? cell.foreground : cell.background) =
                found->second.second;
        }
        return cell;
    }

    // Takes one character off the front of text, which must not be empty. An escape is undone
    // once: "&amp;lt;" gives "&" and leaves "lt;" as plain text.
    static std::string nextCharacter(std::string_view& text) {
        for (const auto& [escape, character] :
             {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
            if (text.starts_with(escape)) {
                text.remove_prefix(std::string_view(escape).size());
                return character;
            }
        }
        EXPECT_NE(text.front(), '<') << "markup in the text: " << text.substr(0, 20);
        EXPECT_NE(text.front(), '&') << "an unknown escape: " << text.substr(0, 20);
        const auto lead = static_cast<unsigned char>(text.front());
        // The first byte of a UTF-8 character tells its length: the box line U+2502 starts with
        // 0xE2 and takes three bytes, the no-break space U+00A0 starts with 0xC2 and takes two.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::string character(text.substr(0, length));
        text.remove_prefix(length);
        return character;
    }

    std::string gridForeground_;
    std::string gridBackground_;
    // Class name to its property ("color" or "background") and the colour that property is given.
    std::map<std::string, std::pair<std::string, std::string>, std::less<>> colours_;
};

std::string textOf(const ShownRow& row) {
    std::string text;
    for (const ShownCell& cell : row) text += cell.text;
    return text;
}

// Runs the real viewer over a file holding records and keeps a copy of each screen, asking for the
// next page every time.
std::vector<Screen> viewerScreens(const std::string& records, int pageLength) {
    test_support::TemporaryDirectory folder;
    const std::string name = folder.write("help.hlp", records);
    std::vector<Screen> screens;
    forEachViewerScreen(::open(name.c_str(), O_RDONLY), static_cast<Real>(pageLength),
                        [&](const Screen& screen) {
                            screens.push_back(screen);
                            return AfterScreen::nextPage;
                        });
    return screens;
}

using namespace std::string_literals;

// Pads text with blanks to the 80 bytes of a record; longer text would be cut.
std::string record(std::string_view text) {
    std::string out(text);
    out.resize(80, ' ');
    return out;
}

TEST(WebPage, StatusLineAndRecordsInThePcColours) {
    const auto screens = viewerScreens(record("first") + record("second"), 3);
    ASSERT_EQ(screens.size(), 1U);
    const std::string page = wholePage(screens);
    const auto rows = PageReader(page).rows(page.substr(page.find("<section")));
    ASSERT_EQ(rows.size(), 25U);
    const ShownRow& status = rows[0];
    ASSERT_EQ(status.size(), 80U);
    EXPECT_TRUE(textOf(status).starts_with("TOMEPEEK Screen: 1    Line: 3 ")) << textOf(status);
    for (std::size_t column = 0; column < status.size(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(status[column].background, "#AAAAAA");
        // The first nine columns, "TOMEPEEK" and the blank after it, are bright white; the rest of
        // the line is black.
        EXPECT_EQ(status[column].foreground, column < 9 ? "#FFFFFF" : "#000000");
    }
    // The record is 80 bytes long, but its trailing blanks are not written to the page.
    EXPECT_EQ(textOf(rows[1]), "first");
    for (const ShownCell& cell : rows[2]) {
        EXPECT_EQ(cell.foreground, "#AAAAAA");
        EXPECT_EQ(cell.background, "#000000");
    }
    EXPECT_NE(page.find("<title>help.hlp</title>"), std::string::npos);
}

TEST(WebPage, EachAttributeShowsItsPaletteColours) {
    struct Case {
        int foreground;
        int background;
        const char* foregroundShown;
        const char* backgroundShown;
        bool blinks;
    };
    // Foreground 16 and up blinks; the background counts modulo 8.
    const Case cases[] = {
        {7, 0, "#AAAAAA", "#000000", false},  {0, 7, "#000000", "#AAAAAA", false},
        {14, 1, "#FFFF55", "#0000AA", false}, {8, 6, "#555555", "#AA5500", false},
        {20, 2, "#AA0000", "#00AA00", true},  {15, 12, "#FFFFFF", "#AA0000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.foreground << " on " << c.background);
        Screen screen;
        // Row 3, column 10 is rows[2] with "ab" at indexes 9 and 10. The nine blanks before it are
        // kept to hold the text in place, which makes 11 cells.
        setCursor(screen, 3, 10);
        setColors(screen, c.foreground, c.background);
        writeText(screen, "ab");
        const std::string page = webPageStart("") + webPageScreen(screen, 1) + webPageEnd();
        const auto rows = PageReader(page).rows(page.substr(page.find("<section")));
        ASSERT_EQ(rows[2].size(), 11U);
        for (std::size_t column = 9; column < 11; ++column) {
            EXPECT_EQ(rows[2][column].foreground, c.foregroundShown);
            EXPECT_EQ(rows[2][column].background, c.backgroundShown);
            EXPECT_EQ(rows[2][column].blinks, c.blinks);
        }
        EXPECT_EQ(rows[2][0].background, "#000000");
    }
}

TEST(WebPage, GlyphsAreTheirUnicodeTextAndHtmlsOwnCharactersAreEscaped) {
    // The "&amp;" is part of the record's text, so the page must escape its ampersand again for
    // the reader to get the same five characters back.
    const std::string hostile = "</pre><script>alert(1)</script>&amp;\"'";
    // The s suffix keeps the zero byte from ending the string, and the bars also stop each hex
    // escape from swallowing the character after it.
    const auto screens = viewerScreens(record(hostile) + record("\x00|\xB3|\xDB|\x01|\xFF|A"s), 3);
    const std::string page = wholePage(screens);
    const auto rows = PageReader(page).rows(page.substr(page.find("<section")));
    EXPECT_EQ(textOf(rows[1]), hostile);
    EXPECT_EQ(textOf(rows[2]), " |\u2502|\u2588|\u263A|\u00A0|A");
    // The first and the last occurrence are the same, so the record's own tag did not get through
    // as markup.
    EXPECT_EQ(page.find("<script>"), page.rfind("<script>")) << "one script, the page's own";
    EXPECT_NE(webPageStart("a<b>&c.hlp").find("<title>a&lt;b&gt;&amp;c.hlp</title>"),
              std::string::npos);
}

TEST(WebPage, EveryScreenIsAGridOfEightyColumnsUnderItsLabel) {
    std::string records;
    // Records of 80 equal digits show which record landed where: 1 to 4 fill the first screen, so
    // the second starts with the fives, followed by the short record.
    for (int n = 1; n <= 5; ++n) records += std::string(80, static_cast<char>('0' + n));
    const auto screens = viewerScreens(records + record("  short  "), 4);
    ASSERT_EQ(screens.size(), 2U);
    const std::string page = wholePage(screens);
    EXPECT_NE(page.find("width:80ch"), std::string::npos);
    const PageReader reader(page);
    const auto second = page.find("<section aria-label=\"Screen 2\">");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(page.find("<section aria-label=\"Screen 1\">"), std::string::npos);
    const auto rows = reader.rows(page.substr(second));
    ASSERT_EQ(rows.size(), 25U);
    EXPECT_EQ(rows[0].size(), 80U);
    EXPECT_EQ(textOf(rows[1]), std::string(80, '5'));
    // The blanks on black that end a row are the grid's own background.
    EXPECT_EQ(textOf(rows[2]), "  short");
    for (const auto& row : rows) EXPECT_LE(row.size(), 80U);
}

TEST(WebPage, NamesNothingOutsideItself) {
    const std::string page = wholePage(viewerScreens(record("plain text"), 1));
    // Covers the ways HTML and CSS refer to other resources, so the page can be opened from disk
    // with nothing beside it.
    for (const char* reference : {"src=", "href=", "url(", "@import", "://", "http:", "https:"})
        EXPECT_EQ(page.find(reference), std::string::npos) << reference;
    // And the browser is told to fetch nothing, whatever the page held.
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

}  // namespace
}  // namespace tomepeek::hlp
