// SPDX-License-Identifier: MIT
#include "hlp/web_page.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/code_page_437.h"
#include "console/pc_palette.h"

namespace tomepeek::hlp {

namespace {

// The grid's own colours, light grey on black: the records' attribute,
// which needs no element of its own.
constexpr std::uint8_t GRID_ATTRIBUTE = 0x07;
constexpr int BACKGROUND_COLOURS = 8;
constexpr std::string_view HEX_DIGITS = "0123456789ABCDEF";

// Pages like the viewer: one screen shown at a time, PgUp the one before
// (the first stays), any other key the next (the last stays). Esc, which
// leaves the viewer, is taken and does nothing: a page cannot be left.
// Keys held with Ctrl, Alt or Meta, lone modifiers and Tab stay the
// browser's, so copying, finding and moving the focus still work.
// The Content-Security-Policy below names this text's SHA-256: change one,
// change the other (openssl dgst -sha256 -binary | base64).
constexpr std::string_view PAGING_SCRIPT =
    R"(const pages = document.querySelectorAll("section");
const browserKeys = ["Tab", "Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock", "ScrollLock"];
let shown = 0;
pages.forEach((page, n) => { page.hidden = n > 0; });
document.addEventListener("keydown", (event) => {
  if (event.ctrlKey || event.altKey || event.metaKey || browserKeys.includes(event.key)) return;
  event.preventDefault();
  if (event.key === "Escape" || pages.length === 0) return;
  const next = event.key === "PageUp" ? Math.max(shown - 1, 0) : Math.min(shown + 1, pages.length - 1);
  pages[shown].hidden = true;
  pages[next].hidden = false;
  shown = next;
});
)";
constexpr std::string_view PAGING_SCRIPT_HASH =
    "sha256-7SAURypseTaEc7X3RJCXHRUWfNf01CPLECIXJPWNQlA=";

// Nothing may come from anywhere: no file, no address, no other script.
constexpr std::string_view CONTENT_POLICY =
    "default-src 'none'; style-src 'unsafe-inline'; script-src '";

// One row a line in cells of one width. A row is 1em high, no taller than
// the faces' box-drawing and block glyphs, so that those meet across rows;
// the faces named cover both.
constexpr std::string_view GRID_STYLE =
    "section{margin:0 0 1em}"
    "pre{margin:0;width:80ch;white-space:pre;"
    "font:16px/1 \"DejaVu Sans Mono\",\"Liberation Mono\",\"Noto Sans Mono\",monospace;"
    "font-variant-ligatures:none;";
constexpr std::string_view BLINK_STYLE =
    ".k{animation:k 1s step-end infinite}@keyframes k{50%{color:transparent}}"
    "@media (prefers-reduced-motion:reduce){.k{animation:none}}";

char hexDigit(int value) {
    return HEX_DIGITS[static_cast<std::size_t>(value)];
}

void appendColour(std::string& out, std::string_view property, int colour) {
    out += property;
    out += ":#";
    const std::uint32_t rgb = PC_PALETTE[static_cast<std::size_t>(colour)];
    for (int shift = 20; shift >= 0; shift -= 4) out += HEX_DIGITS[(rgb >> shift) & 0xFU];
}

// The grid's colours, which close its rule, then a class for each
// foreground and background colour: all from the one palette.
std::string colourStyle() {
    std::string out;
    appendColour(out, "color", attributeForeground(GRID_ATTRIBUTE));
    out += ';';
    appendColour(out, "background", attributeBackground(GRID_ATTRIBUTE));
    out += '}';
    for (int colour = 0; colour < static_cast<int>(PC_PALETTE.size()); ++colour) {
        out += ".f";
        out += hexDigit(colour);
        out += '{';
        appendColour(out, "color", colour);
        out += '}';
    }
    for (int colour = 0; colour < BACKGROUND_COLOURS; ++colour) {
        out += ".b";
        out += hexDigit(colour);
        out += '{';
        appendColour(out, "background", colour);
        out += '}';
    }
    return out;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
}

// Each byte's glyph as the page's text: UTF-8, escaped.
const std::array<std::string, 256>& glyphTexts() {
    static const std::array<std::string, 256> TEXTS = [] {
        std::array<std::string, 256> out;
        for (std::size_t byte = 0; byte < out.size(); ++byte)
            appendEscaped(out[byte], codePage437ToUtf8(static_cast<std::uint8_t>(byte)));
        return out;
    }();
    return TEXTS;
}

// The classes of an attribute's colours where they differ from the grid's.
std::string classesOf(std::uint8_t attribute) {
    std::string out;
    const auto add = [&out](std::string_view name) {
        if (!out.empty()) out += ' ';
        out += name;
    };
    const int foreground = attributeForeground(attribute);
    const int background = attributeBackground(attribute);
    if (foreground != attributeForeground(GRID_ATTRIBUTE))
        add(std::string{'f', hexDigit(foreground)});
    if (background != attributeBackground(GRID_ATTRIBUTE))
        add(std::string{'b', hexDigit(background)});
    if (attributeBlinks(attribute)) add("k");
    return out;
}

bool showsNothing(const Cell& cell) {
    const bool blank = cell.glyph == 0 || cell.glyph == ' ';
    return blank && attributeBackground(cell.attribute) == attributeBackground(GRID_ATTRIBUTE);
}

// A row as runs of one attribute; the blanks on black that end it are left
// to the grid's background.
void appendRow(std::string& out, std::span<const Cell, SCREEN_COLUMNS> row) {
    std::size_t end = row.size();
    while (end > 0 && showsNothing(row[end - 1])) --end;
    const auto& glyphs = glyphTexts();
    for (std::size_t start = 0; start < end;) {
        const std::uint8_t attribute = row[start].attribute;
        const bool plain = attribute == GRID_ATTRIBUTE;
        if (!plain) {
            out += "<span class=\"";
            out += classesOf(attribute);
            out += "\">";
        }
        for (; start < end && row[start].attribute == attribute; ++start)
            out += glyphs[row[start].glyph];
        if (!plain) out += "</span>";
    }
    out += '\n';
}

}  // namespace

std::string webPageStart(std::string_view title) {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    out += CONTENT_POLICY;
    out += PAGING_SCRIPT_HASH;
    out += "'\">\n<title>";
    appendEscaped(out, title);
    out += "</title>\n<style>";
    out += GRID_STYLE;
    out += colourStyle();
    out += BLINK_STYLE;
    out += "</style>\n</head>\n<body>\n";
    return out;
}

// After PgUp the viewer draws the page again over the screen it leaves,
// without clearing: where control codes leave cells unwritten, what it
// then shows can differ from this page, which is each screen as first
// reached.
std::string webPageScreen(const Screen& screen, int index) {
    std::string out = "<section aria-label=\"Screen ";
    out += std::to_string(index);
    out += "\"><pre>";
    for (int row = 1; row <= SCREEN_ROWS; ++row) appendRow(out, screen.row(row));
    out += "</pre></section>\n";
    return out;
}

std::string webPageEnd() {
    std::string out = "<script>";
    out += PAGING_SCRIPT;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

}  // namespace tomepeek::hlp
