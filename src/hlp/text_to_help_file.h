// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/utf8_decoder.h"

namespace tomepeek::hlp {

// One reason a text cannot become a help file, at one place in it.
struct Refusal : std::runtime_error {
    Refusal(int lineNumber, int columnNumber, const std::string& why)
        : std::runtime_error(why), line(lineNumber), column(columnNumber) {}
    int line;
    int column;
};

// Makes a help file of UTF-8 text, one record per line, as the text
// streams in: each line's glyphs as their code page 437 bytes, tabs
// expanded to 8-column stops, padded with blanks to 80 bytes (or ended
// short by U+2404 on the last line). Raises Refusal at the first fault.
// Records go to the sink as soon as they are sure; the caller keeps them
// unpublished until finish() returns.
class TextToHelpFile {
  public:
    using RecordSink = std::function<void(std::span<const std::uint8_t>)>;
    explicit TextToHelpFile(RecordSink sink) : sink_(std::move(sink)) {}

    void feed(std::span<const std::uint8_t> bytes);
    void finish();

  private:
    void take(std::uint8_t byte);
    void takeCharacter(char32_t character);
    void takeTab();
    void takeGlyph(char32_t character, std::uint8_t byte);
    void endLine();
    void startNextLine();
    [[noreturn]] void refuse(const std::string& why) const;
    [[noreturn]] void refuseUtf8(std::uint8_t firstByte) const;
    [[noreturn]] void refuseCharacter(char32_t character) const;
    [[noreturn]] void refuseShortEnd() const;

    RecordSink sink_;
    Utf8Decoder decoder_;
    std::vector<std::uint8_t> record_;
    int line_ = 1;
    int column_ = 1;  // where the next character lands, tabs expanded
    bool tabsExpanded_ = false;
    bool lineStarted_ = false;  // a line has begun that no line feed ended yet
    int shortEndColumn_ = 0;    // where U+2404 stood, until the text shows it ended the file
    bool lineEnded_ =
        false;  // a line was ended by a line feed; its record waits while shortEndColumn_ is set
};

}  // namespace tomepeek::hlp
