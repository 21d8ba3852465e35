// SPDX-License-Identifier: MIT
#include "terminal/capabilities/terminal_capabilities.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "terminal/capabilities/cursor_address.h"
#include "terminal/capabilities/terminfo_entry.h"

namespace tomepeek {
namespace {

constexpr std::string_view ANSI_CURSOR_ADDRESS = "\x1b[%i%p1%d;%p2%dH";

// The keys xterm sends in keypad transmit mode, for a TERM without an entry.
struct XtermKey {
    std::string_view capability;
    std::string_view bytes;
    unsigned char scanCode;
};

constexpr auto XTERM_KEYS = std::to_array<XtermKey>({
    {"kpp", "\x1b[5~", scan::PAGE_UP},  {"knp", "\x1b[6~", scan::PAGE_DOWN},
    {"kcuu1", "\x1bOA", scan::UP},      {"kcud1", "\x1bOB", scan::DOWN},
    {"kcub1", "\x1bOD", scan::LEFT},    {"kcuf1", "\x1bOC", scan::RIGHT},
    {"khome", "\x1bOH", scan::HOME},    {"kend", "\x1bOF", scan::END},
    {"kich1", "\x1b[2~", scan::INSERT}, {"kdch1", "\x1b[3~", scan::DEL},
    {"kf1", "\x1bOP", scan::F1},        {"kf2", "\x1bOQ", scan::F2},
    {"kf3", "\x1bOR", scan::F3},        {"kf4", "\x1bOS", scan::F4},
    {"kf5", "\x1b[15~", scan::F5},      {"kf6", "\x1b[17~", scan::F6},
    {"kf7", "\x1b[18~", scan::F7},      {"kf8", "\x1b[19~", scan::F8},
    {"kf9", "\x1b[20~", scan::F9},      {"kf10", "\x1b[21~", scan::F10},
    {"kf11", "\x1b[23~", scan::F11},    {"kf12", "\x1b[24~", scan::F12},
});

// The output capabilities, with the member each fills and xterm's form.
struct OutputName {
    std::string_view capability;
    std::string TerminalCapabilities::*member;
    std::string_view xtermForm;
};

const auto OUTPUT_NAMES = std::to_array<OutputName>({
    {"cup", &TerminalCapabilities::cursorAddress, ANSI_CURSOR_ADDRESS},
    {"clear", &TerminalCapabilities::clearScreen, "\x1b[H\x1b[2J"},
    {"el", &TerminalCapabilities::clearToEndOfLine, "\x1b[K"},
    {"civis", &TerminalCapabilities::hideCursor, "\x1b[?25l"},
    {"cnorm", &TerminalCapabilities::showCursor, "\x1b[?25h"},
    {"sgr0", &TerminalCapabilities::resetAttributes, "\x1b[m"},
    {"bel", &TerminalCapabilities::bell, "\a"},
    {"smam", &TerminalCapabilities::enableAutoMargins, "\x1b[?7h"},
    {"rmam", &TerminalCapabilities::disableAutoMargins, "\x1b[?7l"},
    {"smkx", &TerminalCapabilities::keypadTransmit, "\x1b[?1h\x1b="},
    {"rmkx", &TerminalCapabilities::keypadLocal, "\x1b[?1l\x1b>"},
});

// Padding ($<5>, $<2*/>) is for tputs on slow lines; a terminal emulator
// would show it as text.
std::string withoutPadding(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// GNU screen erases in the default colours unless told otherwise, whatever
// its TERM says. tmux erases in the current background although its entries
// do not say so; screen* names count as tmux only inside it.
bool erasesInBackgroundColour(bool entrySaysSo, const TerminalEnvironment& environment) {
    if (environment.insideScreen) return false;
    const std::string_view name = environment.term;
    if (name.starts_with("tmux") || (name.starts_with("screen") && environment.insideTmux)) {
        return true;
    }
    return entrySaysSo;
}

// `colours`: the entry's colour count (0: none); `direct`: it declares
// 24-bit colour. GNU screen commonly cannot show direct colour, whatever
// the entry inside it declares or the COLORTERM it passes on from the
// terminal outside it.
ColourForm chooseColourForm(int colours, bool direct, const TerminalEnvironment& environment) {
    const bool directTerminal =
        environment.colourTerm == "truecolor" || environment.colourTerm == "24bit";
    if ((direct || directTerminal) && !environment.insideScreen) return ColourForm::direct;
    if (colours >= 256) return ColourForm::indexed;
    if (colours >= 8) return ColourForm::sixteen;
    return ColourForm::none;
}

// The colours of the xterm set that a TERM without an entry gets.
constexpr int XTERM_COLOURS = 8;

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

enum class CursorAddressProbe { moves, cannotFollow, movesNothing };

// Tried at the corners of the screen: every value the string works out is
// a sum of the row and column parameters and constants, so a step that
// leaves int anywhere on the screen does so at a corner.
CursorAddressProbe probeCursorAddress(std::string_view cup) {
    constexpr auto CORNERS = std::to_array<std::array<int, 2>>(
        {{1, 1}, {1, SCREEN_COLUMNS}, {SCREEN_ROWS, 1}, {SCREEN_ROWS, SCREEN_COLUMNS}});
    bool movesNothing = false;
    std::string probe;
    for (const auto& [row, column] : CORNERS) {
        probe.clear();
        if (!appendCursorAddress(probe, cup, row, column)) return CursorAddressProbe::cannotFollow;
        movesNothing = movesNothing || probe.empty();
    }
    return movesNothing ? CursorAddressProbe::movesNothing : CursorAddressProbe::moves;
}

TerminalCapabilities unusable(bool utf8) {
    TerminalCapabilities capabilities = fallbackCapabilities(utf8);
    capabilities.usable = false;
    return capabilities;
}

}  // namespace

TerminalEnvironment TerminalEnvironment::ofProcess() {
    TerminalEnvironment environment;
    if (const char* term = std::getenv("TERM")) environment.term = term;
    if (const char* colourTerm = std::getenv("COLORTERM")) environment.colourTerm = colourTerm;
    environment.insideTmux = isSet("TMUX");
    environment.insideScreen = isSet("STY");
    return environment;
}

TerminalCapabilities fallbackCapabilities(bool utf8) {
    TerminalCapabilities capabilities;
    capabilities.utf8 = utf8;
    capabilities.backgroundColourErase = true;
    capabilities.colourForm = ColourForm::sixteen;
    for (const OutputName& name : OUTPUT_NAMES) capabilities.*name.member = name.xtermForm;
    for (const XtermKey& key : XTERM_KEYS) {
        capabilities.keys.push_back({std::string(key.bytes), extendedKey(key.scanCode)});
    }
    return capabilities;
}

namespace {

// The strings that tell which short moves and SGR parameters an entry has.
constexpr auto CHECKED_NAMES = std::to_array<std::string_view>(
    {"cuu", "cud", "cuf", "cub", "cr", "cud1", "cub1", "bold", "rev", "blink", "rmso", "rmul"});
// The colour strings, worked out for a colour each form writes.
constexpr auto COLOUR_EXPANSIONS =
    std::to_array<TerminfoExpansion>({{"setaf", 1}, {"setab", 1}, {"setaf", 100}, {"setab", 100}});

bool hasString(const TerminfoEntry& entry, std::string_view name, std::string_view form) {
    const std::string* found = findString(entry.strings, name);
    return found != nullptr && withoutPadding(*found) == form;
}

CursorMoves movesOf(const TerminfoEntry& entry, bool ecmaAddress) {
    return {
        .addressDefaults = ecmaAddress,
        .up = hasString(entry, "cuu", "\x1b[%p1%dA"),
        .down = hasString(entry, "cud", "\x1b[%p1%dB"),
        .forward = hasString(entry, "cuf", "\x1b[%p1%dC"),
        .backward = hasString(entry, "cub", "\x1b[%p1%dD"),
        .carriageReturn = hasString(entry, "cr", "\r"),
        .lineFeed = hasString(entry, "cud1", "\n"),
        .backspace = hasString(entry, "cub1", "\b"),
    };
}

// sgr0 may do more than reset the rendition (\E(B, SI: the character set).
bool resetsByEcmaSgr(std::string_view sgr0) {
    return sgr0.find("\x1b[m") != std::string_view::npos ||
           sgr0.find("\x1b[0m") != std::string_view::npos ||
           sgr0.find("\x1b[0;") != std::string_view::npos;
}

SgrParameters renditionsOf(const TerminfoEntry& entry, std::string_view sgr0) {
    return {
        .reset = resetsByEcmaSgr(sgr0),
        .bold = hasString(entry, "bold", "\x1b[1m"),
        .reverse = hasString(entry, "rev", "\x1b[7m"),
        .blink = hasString(entry, "blink", "\x1b[5m"),
        .turnsOff = hasString(entry, "rmso", "\x1b[27m") || hasString(entry, "rmul", "\x1b[24m"),
    };
}

bool expandsTo(const TerminfoEntry& entry, std::string_view key, std::string_view form) {
    const std::string* found = findString(entry.expanded, key);
    return found != nullptr && *found == form;
}

// The form chosen, where the entry's own colour strings write it as the
// renderer does; else the best form below it that they do. Direct colour
// comes from what declares it, whose strings differ from entry to entry.
// GNU screen reads 38;5;n itself whatever the entry inside it writes (a
// direct-colour entry's setaf writes 38:2), so there the colour count decides.
ColourForm formTheEntryWrites(ColourForm form, const TerminfoEntry& entry, bool resets,
                              bool insideScreen) {
    if (!resets) return ColourForm::none;
    if (form == ColourForm::direct) return form;
    if (form == ColourForm::indexed && insideScreen) return form;
    const bool sixteen =
        expandsTo(entry, "setaf 1", "\x1b[31m") && expandsTo(entry, "setab 1", "\x1b[41m");
    const bool indexed = expandsTo(entry, "setaf 100", "\x1b[38;5;100m") &&
                         expandsTo(entry, "setab 100", "\x1b[48;5;100m");
    if (form == ColourForm::indexed && indexed) return form;
    if (form != ColourForm::none && sixteen) return ColourForm::sixteen;
    return ColourForm::none;
}

// The entry's own strings, its cursor addressing checked; none when that
// moves nothing. What the entry lacks stays empty.
std::optional<TerminalCapabilities> entryStrings(const TerminfoEntry& entry, bool utf8) {
    TerminalCapabilities capabilities;
    capabilities.utf8 = utf8;
    for (const OutputName& output : OUTPUT_NAMES) {
        if (const std::string* found = findString(entry.strings, output.capability)) {
            capabilities.*output.member = withoutPadding(*found);
        }
    }
    switch (probeCursorAddress(capabilities.cursorAddress)) {
        case CursorAddressProbe::moves:
            capabilities.moves = movesOf(entry, capabilities.cursorAddress == ANSI_CURSOR_ADDRESS);
            break;
        case CursorAddressProbe::cannotFollow:
            capabilities.cursorAddress = ANSI_CURSOR_ADDRESS;
            capabilities.moves = movesOf(entry, true);
            break;
        case CursorAddressProbe::movesNothing:
            return std::nullopt;
    }
    capabilities.renditions = renditionsOf(entry, capabilities.resetAttributes);
    return capabilities;
}

// The entry's key strings, in the order of their names, each as the key
// reading takes it.
std::vector<KeySequence> entryKeys(const TerminfoEntry& entry, const EntryKeyReading& reading) {
    std::vector<KeySequence> keys;
    keys.reserve(reading.names.size());
    for (std::size_t index = 0; index < reading.names.size(); ++index) {
        const std::string* found = findString(entry.strings, reading.names[index]);
        if (found == nullptr) continue;
        if (auto key = reading.keyOf(index, *found)) keys.push_back({*found, std::move(*key)});
    }
    return keys;
}

TerminfoEntry readEntry(const std::string& name, std::span<const std::string_view> keyNames) {
    std::vector<std::string_view> stringNames;
    stringNames.reserve(OUTPUT_NAMES.size() + keyNames.size() + CHECKED_NAMES.size());
    for (const OutputName& output : OUTPUT_NAMES) stringNames.push_back(output.capability);
    stringNames.insert(stringNames.end(), keyNames.begin(), keyNames.end());
    for (const std::string_view checked : CHECKED_NAMES) stringNames.push_back(checked);
    // RGB (ncurses) and Tc (tmux) are extended flags declaring 24-bit colour.
    constexpr auto FLAG_NAMES =
        std::to_array<std::string_view>({"bce", "hc", "RGB", "Tc", "am", "xenl"});
    constexpr auto NUMBER_NAMES = std::to_array<std::string_view>({"colors"});
    return readTerminfoEntry(name.c_str(), stringNames, FLAG_NAMES, NUMBER_NAMES,
                             COLOUR_EXPANSIONS);
}

}  // namespace

TerminalCapabilities loadTerminalCapabilities(const TerminalEnvironment& environment, bool utf8,
                                              const EntryKeyReading& keys) {
    const std::string& name = environment.term;
    if (name.empty()) return unusable(utf8);

    const TerminfoEntry entry = readEntry(name, keys.names);
    if (entry.status == TerminfoEntry::Status::missing) {
        TerminalCapabilities capabilities = fallbackCapabilities(utf8);
        capabilities.backgroundColourErase = erasesInBackgroundColour(true, environment);
        capabilities.colourForm = chooseColourForm(XTERM_COLOURS, false, environment);
        return capabilities;
    }
    if (entry.status == TerminfoEntry::Status::hardcopy || entry.flags.contains("hc") ||
        !entry.strings.contains("cup")) {
        return unusable(utf8);
    }

    std::optional<TerminalCapabilities> capabilities = entryStrings(entry, utf8);
    if (!capabilities) return unusable(utf8);
    const bool autoMargins = entry.flags.contains("am");
    capabilities->marginWraps = autoMargins && entry.flags.contains("xenl");
    capabilities->wrapsAtOnce =
        autoMargins && !capabilities->marginWraps && capabilities->disableAutoMargins.empty();
    capabilities->backgroundColourErase =
        erasesInBackgroundColour(entry.flags.contains("bce"), environment);
    const auto colours = entry.numbers.find("colors");
    capabilities->colourForm = formTheEntryWrites(
        chooseColourForm(colours != entry.numbers.end() ? colours->second : 0,
                         entry.flags.contains("RGB") || entry.flags.contains("Tc"), environment),
        entry, capabilities->renditions.reset, environment.insideScreen);
    capabilities->keys = entryKeys(entry, keys);
    return std::move(*capabilities);
}

}  // namespace tomepeek
