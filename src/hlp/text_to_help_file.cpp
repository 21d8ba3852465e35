// SPDX-License-Identifier: MIT
#include "hlp/text_to_help_file.h"

#include <array>
#include <cstdio>

#include "console/code_page_437.h"
#include "helpfile/help_file.h"
#include "hlp/character_names.h"
#include "hlp/glyph_notation.h"

namespace tomepeek::hlp {

namespace {

// Turns UTF-8 text into fixed-length records, one for each line. Bytes pass through take(), which
// splits lines and decodes, and decoded characters through takeCharacter(), which adds to the
// record or throws a Refusal with the line and column. A finished line is padded and handed to the
// sink at once, except one with a short-end mark, which waits until finish() proves it the last.
// All state outlives a feed() call, so the text may be cut anywhere, even inside a character, and
// finish() must follow the last piece.
constexpr char32_t CARRIAGE_RETURN = 0x0D;
constexpr char32_t BYTE_ORDER_MARK = 0xFEFF;

std::string hexByte(std::uint8_t byte) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%02X", byte);
    return text.data();
}

std::string pastLastColumn(char32_t character, bool tabsExpanded) {
    return describeCharacter(character) + " is past column 80" +
           (tabsExpanded ? ", after tabs are expanded to 8-column stops" : "");
}

// Why a character that has no byte of its own is refused.
std::string refusalFor(char32_t character) {
    const std::string described = describeCharacter(character);
    // Looks for a glyph whose byte acts on the screen. U+25D9, for instance, is the glyph of byte
    // 10, a line feed, so the message offers that byte's control picture, U+240A, instead.
    if (const auto byte = unicodeToCodePage437(character)) {
        if (const auto action = controlActionOf(*byte)) {
            return described + " is the glyph of byte " + std::to_string(*byte) +
                   ", which acts as " + *action + " on the screen; write " +
                   encodeUtf8(notationOf(*byte)) + " to put that byte in on purpose";
        }
    }
    // Ahead of the general control branch, which would suggest the picture of byte 13 where the
    // line ends are what needs converting.
    if (character == CARRIAGE_RETURN)
        return described + ": lines must end in a line feed alone (convert with dos2unix)";
    if (character < 0x20 || character == 0x7F) {
        const auto byte = static_cast<std::uint8_t>(character);
        // Only a byte written as a control picture gets the advice. Escape (27) and delete (127)
        // are not, so their message stops at the refusal.
        const bool pictured = byte == 0 || controlActionOf(byte).has_value();
        return described + " is a control character, not a glyph" +
               (pictured ? "; write " + encodeUtf8(notationOf(byte)) + " for byte " +
                               std::to_string(byte)
                         : "");
    }
    if (character == BYTE_ORDER_MARK)
        return described + ", a byte-order mark, is not in code page 437";
    return described + " is not in code page 437";
}

}  // namespace

void TextToHelpFile::feed(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) take(byte);
}

void TextToHelpFile::finish() {
    // The text stops inside a character, which no later byte can complete.
    if (decoder_.midSequence()) refuseUtf8(decoder_.sequenceStart());
    // A text without a line feed at its end still ends its last line.
    if (lineStarted_) endLine();
    // The record held back by endLine() goes out unpadded, at its own length. Clearing the column
    // keeps a second finish() from sending it again.
    if (shortEndColumn_ != 0) {
        sink_(record_);
        shortEndColumn_ = 0;
    }
}

void TextToHelpFile::take(std::uint8_t byte) {
    // The next line starts only when a byte of it arrives, so a final line feed adds no empty
    // record and a short end before it can still be the last.
    if (lineEnded_) startNextLine();
    if (byte == '\n') {
        // A line feed cannot be part of a multi-byte UTF-8 character, so an unfinished one is
        // broken here.
        if (decoder_.midSequence()) refuseUtf8(decoder_.sequenceStart());
        endLine();
        lineEnded_ = true;
        return;
    }
    // Whatever follows a short end on its line refuses it first.
    if (shortEndColumn_ != 0) refuseShortEnd();
    lineStarted_ = true;
    // Nothing is taken until a character is complete, so columns count characters, not bytes.
    const Utf8Decoder::Result result = decoder_.feed(byte);
    if (const auto* invalid = std::get_if<Utf8Decoder::Invalid>(&result))
        refuseUtf8(invalid->firstByte);
    if (const auto* character = std::get_if<char32_t>(&result)) takeCharacter(*character);
}

void TextToHelpFile::takeCharacter(char32_t character) {
    // The record is full once column_ passes 80. Blanks beyond are dropped but still counted, so
    // that 80 characters, two blanks and an "x" are refused at column 83, where the "x" stands.
    if (character == U' ' && column_ > RECORD_LENGTH) {
        // Editors leave blanks at a line's end; they show nothing, so they vanish.
        ++column_;
        return;
    }
    if (character == U'\t') return takeTab();
    // U+2404 is free for this use: byte 4 is written as its own glyph, not as a control picture.
    if (character == SHORT_END) {
        if (record_.empty()) refuseShortEnd();
        shortEndColumn_ = column_;
        ++column_;
        return;
    }
    const auto byte = byteOf(character);
    if (!byte) refuseCharacter(character);
    takeGlyph(character, *byte);
}

void TextToHelpFile::takeTab() {
    // Fills up to the next multiple of 8: after 10 characters the width is 6, after 16 it is a
    // full 8.
    const int width = TAB_WIDTH - static_cast<int>(record_.size()) % TAB_WIDTH;
    // The sum is the last column the tab would fill. From column 73 that is 73 + 8 - 1 = 80, which
    // still fits.
    if (column_ + width - 1 > RECORD_LENGTH)
        refuse(describeCharacter(U'\t') + " reaches past column 80");
    record_.insert(record_.end(), static_cast<std::size_t>(width), ' ');
    column_ += width;
    tabsExpanded_ = true;
}

void TextToHelpFile::takeGlyph(char32_t character, std::uint8_t byte) {
    if (column_ > RECORD_LENGTH) refuse(pastLastColumn(character, tabsExpanded_));
    record_.push_back(byte);
    ++column_;
}

void TextToHelpFile::endLine() {
    lineStarted_ = false;
    if (shortEndColumn_ != 0) return;  // whether it ends the file, the next byte tells
    // This only ever pads, as tabs and glyphs past column 80 are refused; an empty line becomes 80
    // blanks.
    record_.resize(RECORD_LENGTH, ' ');
    sink_(record_);
}

void TextToHelpFile::startNextLine() {
    lineEnded_ = false;
    // A short record may only end the last line.
    if (shortEndColumn_ != 0) refuseShortEnd();
    // Counted after the check above, so that a refused short end is reported on its own line and
    // not the next.
    ++line_;
    column_ = 1;
    // Cleared no earlier than this, because finish() may still need the short record.
    record_.clear();
    tabsExpanded_ = false;
    decoder_.reset();
}

void TextToHelpFile::refuse(const std::string& why) const {
    throw Refusal(line_, column_, why);
}

void TextToHelpFile::refuseUtf8(std::uint8_t firstByte) const {
    refuse("byte " + hexByte(firstByte) + " is not UTF-8 (convert the text with iconv first)");
}

void TextToHelpFile::refuseCharacter(char32_t character) const {
    refuse(refusalFor(character));
}

void TextToHelpFile::refuseShortEnd() const {
    // Points at the mark where one was taken: in "AB", mark, "C" that is column 3, though the "C"
    // caused the refusal. On an empty line no mark was recorded, and the current column is its
    // place.
    throw Refusal(line_, shortEndColumn_ != 0 ? shortEndColumn_ : column_,
                  describeCharacter(SHORT_END) +
                      " ends a short last record: it may only end the last line, after at least "
                      "one character");
}

}  // namespace tomepeek::hlp
