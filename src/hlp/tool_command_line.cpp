// SPDX-License-Identifier: MIT
#include "hlp/tool_command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "cmdline/numeric_value.h"
#include "cmdline/parse_command_line.h"
#include "console/run_time_error.h"

namespace tomepeek::hlp {

namespace {

// As far as the viewer's counters count.
constexpr long LAST_PAGE = 16'777'215;

// One command's row in the table: its exact word, how many file names may follow it, and which
// options readOption tries for it. The limits count names only, not the command word or options.
struct CommandShape {
    std::string_view word;
    Command command;
    std::size_t fewestNames;
    std::size_t mostNames;
    bool takesPageLength;
    bool takesPage;
};

// An option that a row marks false is reported as unknown for that command: html takes
// --page-length, but html with --page is refused. Where the two limits differ, the error text says
// "1 or 2 names", which fits text's range; a row with another range needs wording of its own.
constexpr std::array<CommandShape, 4> COMMANDS{{
    {"make", Command::make, 2, 2, false, false},
    {"text", Command::text, 1, 2, false, false},
    {"picture", Command::picture, 2, 2, true, true},
    {"html", Command::html, 2, 2, true, false},
}};

// The page length as the viewer reads its own: in capitals, in any of its
// numeric forms, within its bounds.
Real pageLengthOf(const std::string& word) {
    // Only this copy is in capitals; error messages quote the word as typed. The lambda takes
    // unsigned char because toupper is undefined for negative char values.
    std::string capitals = word;
    std::ranges::transform(capitals, capitals.begin(), [](unsigned char letter) {
        return static_cast<char>(std::toupper(letter));
    });
    Real length = 0;
    try {
        // Rounding comes before the bounds check, so usablePageLength judges the very value that
        // is returned.
        length = roundToSingle(numericValue(capitals));
    } catch (const RunTimeError& error) {
        throw UsageError("--page-length " + word + ": " +
                         std::string(errorMessage(error.number())));
    }
    if (!usablePageLength(length)) {
        throw UsageError("--page-length " + word +
                         ": the viewer refuses it (zero, or 16777216 and more)");
    }
    return length;
}

long pageOf(const std::string& word) {
    long page = 0;
    // from_chars stops at the first character that is no digit, so end must be the word's end:
    // "12x" reads 12, stops at x and is refused. An empty word or one too large for long sets
    // error, and "-3" parses but fails the lower bound.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), page);
    if (error != std::errc{} || end != word.data() + word.size() || page < 1 || page > LAST_PAGE)
        throw UsageError("--page " + word + ": a page is a whole number from 1 to 16777215");
    return page;
}

// "--option value" or "--option=value".
std::optional<std::string> optionValue(std::string_view option,
                                       const std::vector<std::string>& words, std::size_t& index) {
    // Returns nothing, with index unmoved, when the word is not this option, so the caller can try
    // the next one. In the two-word form index moves on to the value, and the parsing loop's own
    // step then passes it: "--page" at 3 takes word 4 and parsing resumes at 5.
    const std::string_view word = words[index];
    if (word == option) {
        if (index + 1 >= words.size()) throw UsageError(std::string(option) + " needs a value");
        return words[++index];
    }
    // The '=' must stand right after the option's name; this keeps "--page-length=20" from being
    // read as "--page", whose next character there is '-'. "--page=" yields an empty value, not a
    // missing one, and pageOf refuses it.
    if (word.starts_with(option) && word.size() > option.size() && word[option.size()] == '=')
        return std::string(word.substr(option.size() + 1));
    return std::nullopt;
}

void readOption(const CommandShape& shape, const std::vector<std::string>& words,
                std::size_t& index, ToolRequest& request) {
    if (shape.takesPageLength) {
        if (const auto value = optionValue("--page-length", words, index)) {
            request.pageLength = pageLengthOf(*value);
            // The typed form is kept beside the number, so both must be set together, as their
            // defaults are. A repeated option overwrites the earlier one.
            request.pageLengthWord = *value;
            return;
        }
    }
    if (shape.takesPage) {
        if (const auto value = optionValue("--page", words, index)) {
            request.page = pageOf(*value);
            return;
        }
    }
    throw UsageError("unknown option " + words[index] +
                     " (a name that begins with - goes after --)");
}

}  // namespace

ToolRequest parseToolCommandLine(const std::vector<std::string>& words) {
    ToolRequest request;
    // Only a lone --help or --version counts here; with more words after it, it is looked up as a
    // command and refused. The request already starts out as help, so it goes back unchanged.
    if (words.size() == 1 && words[0] == "--help") return request;
    if (words.size() == 1 && words[0] == "--version") {
        request.command = Command::version;
        return request;
    }
    if (words.empty()) throw UsageError("a command is needed");
    const auto shape = std::ranges::find(COMMANDS, words[0], &CommandShape::word);
    if (shape == COMMANDS.end()) throw UsageError("unknown command " + words[0]);
    request.command = shape->command;
    std::vector<std::string> names;
    bool namesOnly = false;
    for (std::size_t index = 1; index < words.size(); ++index) {
        const std::string& word = words[index];
        // Only the first "--" is dropped; a later one is a name like any other word.
        if (!namesOnly && word == "--") {
            namesOnly = true;
        } else if (!namesOnly && word.size() > 1 && word.starts_with('-')) {
            // index goes by reference because the option may use up the following word too. A lone
            // "-" is one character long and so never gets here: it is a name.
            readOption(*shape, words, index, request);
        } else {
            names.push_back(word);
        }
    }
    if (names.size() < shape->fewestNames || names.size() > shape->mostNames) {
        throw UsageError(std::string(shape->word) + " takes " +
                         (shape->fewestNames == shape->mostNames
                              ? std::to_string(shape->fewestNames) + " names"
                              : "1 or 2 names"));
    }
    // Every row of COMMANDS asks for at least one name, so the count check above guarantees
    // names[0]. Without a second name, output keeps its default "-".
    request.input = names[0];
    if (names.size() > 1) request.output = names[1];
    return request;
}

// The defaults 23 and 1 in this text repeat ToolRequest's initial values by hand; change them
// together.
std::string toolUsage() {
    return "usage: tomepeek-hlp make TEXT HELPFILE\n"
           "       tomepeek-hlp text HELPFILE [TEXT]\n"
           "       tomepeek-hlp picture HELPFILE PICTURE.png [--page-length N] [--page K]\n"
           "       tomepeek-hlp html HELPFILE PAGE.html [--page-length N]\n"
           "       tomepeek-hlp --help | --version\n"
           "\n"
           "  make     a help file of UTF-8 text, one 80-byte record per line\n"
           "  text     the text of a help file, which makes it back byte for byte\n"
           "  picture  the screen the viewer shows at page K (default 1) with N records a\n"
           "           page (default 23), as the PC's VGA text mode drew it (PNG)\n"
           "  html     every screen the viewer shows, as one self-contained web page\n"
           "\n"
           "A name of - is standard input or output (text writes to standard output\n"
           "without TEXT). After --, every word is a name, also one that begins with -.\n"
           "The page length takes the viewer's forms: 20, 2E1, &H14, &O24.\n";
}

}  // namespace tomepeek::hlp
