// SPDX-License-Identifier: MIT
#include "terminal/keys/entry_keys.h"

#include "terminal/keys/escape_keys.h"
#include "terminal/keys/sequence_bytes.h"

namespace tomepeek {
namespace {

// The parameter before the modifier and the final byte: {15, '~'} with modifier 5 stands for ESC [
// 15 ; 5 ~.
struct XtermForm {
    int number;
    char final;
};

// F1-F12 as xterm sends them.
constexpr auto FUNCTION_KEYS = std::to_array<XtermForm>({
    {1, 'P'},
    {1, 'Q'},
    {1, 'R'},
    {1, 'S'},
    {15, '~'},
    {17, '~'},
    {18, '~'},
    {19, '~'},
    {20, '~'},
    {21, '~'},
    {23, '~'},
    {24, '~'},
});

// ncurses numbers the function keys past F12 in blocks of twelve: Shift,
// Ctrl, Ctrl+Shift, Alt, Alt+Shift; up to kf63.
constexpr auto FUNCTION_BLOCKS = std::to_array<int>({1, 2, 5, 6, 3, 4});
// The sixth block is cut short: it starts at 5 * 12 + 1 = 61 and so holds three keys.
constexpr int LAST_FUNCTION_KEY = 63;

// Separate stems are needed because Up and Down have shifted names, kri and kind, unrelated to kUP
// and kDN; for the other eight keys the two are equal.
struct NavigationName {
    std::string_view standard;  // the plain key's name
    std::string_view shifted;   // the standard Shift name
    std::string_view extended;  // the stem of xterm's names: kLFT3 ... kLFT7
    XtermForm form;
};

constexpr auto NAVIGATION_KEYS = std::to_array<NavigationName>({
    {"kcuu1", "kri", "kUP", {1, 'A'}},
    {"kcud1", "kind", "kDN", {1, 'B'}},
    {"kcuf1", "kRIT", "kRIT", {1, 'C'}},
    {"kcub1", "kLFT", "kLFT", {1, 'D'}},
    {"khome", "kHOM", "kHOM", {1, 'H'}},
    {"kend", "kEND", "kEND", {1, 'F'}},
    {"kich1", "kIC", "kIC", {2, '~'}},
    {"kdch1", "kDC", "kDC", {3, '~'}},
    {"kpp", "kPRV", "kPRV", {5, '~'}},
    {"knp", "kNXT", "kNXT", {6, '~'}},
});

// xterm's extended names end in the modifier parameter: 3 Alt, 4 Alt+Shift,
// 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt.
constexpr int FIRST_SUFFIX = 3;
constexpr int LAST_SUFFIX = 7;

// Ten navigation keys with 2 + 5 names each, 63 function keys and the two scan code keys: 70 + 63
// + 2 = 135. Too small a count fails to compile, as at() throws during constant evaluation; too
// large a one would leave nameless entries at the end.
constexpr std::size_t NAME_COUNT =
    NAVIGATION_KEYS.size() * (2 + LAST_SUFFIX - FIRST_SUFFIX + 1) + LAST_FUNCTION_KEY + 2;

constexpr void appendTo(EntryKey& key, std::string_view text) {
    for (const char c : text) key.name.at(key.nameLength++) = c;
}

// Handles 0 to 99, without a leading zero.
constexpr void appendNumber(EntryKey& key, int number) {
    if (number >= 10) key.name.at(key.nameLength++) = static_cast<char>('0' + number / 10);
    key.name.at(key.nameLength++) = static_cast<char>('0' + number % 10);
}

constexpr EntryKey named(std::string_view name, XtermForm form, int modifier) {
    EntryKey key;
    appendTo(key, name);
    key.number = form.number;
    key.final = form.final;
    key.modifier = modifier;
    return key;
}

constexpr std::array<EntryKey, NAME_COUNT> makeEntryKeyNames() {
    std::array<EntryKey, NAME_COUNT> names{};
    std::size_t count = 0;
    for (const NavigationName& key : NAVIGATION_KEYS) {
        names.at(count++) = named(key.standard, key.form, 1);
        names.at(count++) = named(key.shifted, key.form, 2);
        for (int suffix = FIRST_SUFFIX; suffix <= LAST_SUFFIX; ++suffix) {
            EntryKey& modified = names.at(count++) = named(key.extended, key.form, suffix);
            appendNumber(modified, suffix);
        }
    }
    for (std::size_t block = 0; block < FUNCTION_BLOCKS.size(); ++block) {
        for (std::size_t function = 0; function < FUNCTION_KEYS.size(); ++function) {
            const auto number = static_cast<int>(block * FUNCTION_KEYS.size() + function + 1);
            if (number > LAST_FUNCTION_KEY) break;
            EntryKey& key = names.at(count++) =
                named("kf", FUNCTION_KEYS.at(function), FUNCTION_BLOCKS.at(block));
            appendNumber(key, number);
            key.byBytes = block > 0;
        }
    }
    EntryKey& centre = names.at(count++) = named("kb2", {}, 1);
    centre.scanCode = scan::KEYPAD_CENTRE;
    EntryKey& backTab = names.at(count++) = named("kcbt", {}, 1);
    backTab.scanCode = scan::SHIFT_TAB;
    return names;
}

constexpr auto ENTRY_KEY_NAMES = makeEntryKeyNames();

}  // namespace

// An empty text results when xtermKey() knows no key for the form.
KeyText EntryKey::key() const {
    if (scanCode != 0) return extendedKey(scanCode);
    return xtermKey(number, final, modifier).value_or(KeyText{});
}

// The span refers to a table with static storage, so it stays valid for the whole program.
std::span<const EntryKey> entryKeyNames() {
    return ENTRY_KEY_NAMES;
}

EntryKeyReading entryKeyReading() {
    EntryKeyReading reading;
    reading.names.reserve(ENTRY_KEY_NAMES.size());
    for (const EntryKey& key : ENTRY_KEY_NAMES) reading.names.push_back(key.capability());
    reading.keyOf = [](std::size_t index, std::string_view bytes) -> std::optional<KeyText> {
        if (bytes.size() < 2 || bytes.front() != '\x1b') return std::nullopt;
        const EntryKey& key = ENTRY_KEY_NAMES.at(index);
        if (key.byBytes) {
            if (auto builtIn = builtInKey(bytes)) return builtIn;
        }
        return key.key();
    };
    return reading;
}

std::optional<KeyText> builtInKey(std::string_view bytes) {
    if (bytes.size() == 4 && bytes.starts_with("\x1b[[")) return linuxFunctionKey(bytes[3]);
    if (bytes.size() < 3 || bytes[0] != '\x1b' || (bytes[1] != '[' && bytes[1] != 'O')) {
        return std::nullopt;
    }
    const std::string_view params = bytes.substr(2, bytes.size() - 3);
    for (const char c : params) {
        if (!isParameter(static_cast<std::uint8_t>(c))) return std::nullopt;
    }
    const char final = bytes.back();
    return bytes[1] == '[' ? csiKey(params, {}, final) : ss3Key(params, final);
}

}  // namespace tomepeek
