#include "terminal/keys/entry_keys.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "terminal/keys/escape_keys.h"
#include "terminal/keys/key_decoder.h"

namespace tomepeek {
namespace {

constexpr unsigned char KEYPAD_CENTRE = 76;
constexpr unsigned char SHIFT_TAB = 15;

// A key as xterm writes it with a modifier parameter (1 + Shift 1, Alt 2,
// Ctrl 4): the built-in forms give its PC code, so the PC's modifier rules
// live in one place.
struct XtermForm {
    std::string_view number;  // "1" before a letter final
    char final;
};

KeyText withModifier(XtermForm form, int modifier) {
    const std::string params = std::string(form.number) + ";" + std::to_string(modifier);
    return csiKey(params, {}, form.final).value_or(KeyText{});
}

// F1-F12 as xterm sends them.
constexpr auto FUNCTION_KEYS = std::to_array<XtermForm>({
    {"1", 'P'}, {"1", 'Q'}, {"1", 'R'}, {"1", 'S'}, {"15", '~'}, {"17", '~'},
    {"18", '~'}, {"19", '~'}, {"20", '~'}, {"21", '~'}, {"23", '~'}, {"24", '~'},
});

// ncurses numbers the function keys past F12 in blocks of twelve: Shift,
// Ctrl, Ctrl+Shift, Alt, Alt+Shift; up to kf63.
constexpr auto FUNCTION_BLOCKS = std::to_array<int>({1, 2, 5, 6, 3, 4});
constexpr int LAST_FUNCTION_KEY = 63;

struct NavigationName {
    std::string_view standard;  // the plain key's name
    std::string_view shifted;   // the standard Shift name; empty where only xterm's
    std::string_view extended;  // the stem of xterm's names: kLFT, kLFT3 ... kLFT7
    XtermForm form;
};

constexpr auto NAVIGATION_KEYS = std::to_array<NavigationName>({
    {"kcuu1", "kri", "kUP", {"1", 'A'}},      {"kcud1", "kind", "kDN", {"1", 'B'}},
    {"kcuf1", "kRIT", "kRIT", {"1", 'C'}},    {"kcub1", "kLFT", "kLFT", {"1", 'D'}},
    {"khome", "kHOM", "kHOM", {"1", 'H'}},    {"kend", "kEND", "kEND", {"1", 'F'}},
    {"kich1", "kIC", "kIC", {"2", '~'}},      {"kdch1", "kDC", "kDC", {"3", '~'}},
    {"kpp", "kPRV", "kPRV", {"5", '~'}},      {"knp", "kNXT", "kNXT", {"6", '~'}},
});

// xterm's extended names end in the modifier parameter: 2 Shift (kUP, kDN
// only), 3 Alt, 4 Alt+Shift, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt.
constexpr int FIRST_SUFFIX = 3;
constexpr int LAST_SUFFIX = 7;

std::vector<EntryKey> makeEntryKeyNames() {
    std::vector<EntryKey> names;
    for (const NavigationName& key : NAVIGATION_KEYS) {
        names.push_back({std::string(key.standard), withModifier(key.form, 1)});
        names.push_back({std::string(key.shifted), withModifier(key.form, 2)});
        for (int suffix = FIRST_SUFFIX; suffix <= LAST_SUFFIX; ++suffix) {
            names.push_back(
                {std::string(key.extended) + std::to_string(suffix), withModifier(key.form, suffix)});
        }
    }
    for (std::size_t block = 0; block < FUNCTION_BLOCKS.size(); ++block) {
        for (std::size_t key = 0; key < FUNCTION_KEYS.size(); ++key) {
            const auto number = static_cast<int>(block * FUNCTION_KEYS.size() + key + 1);
            if (number > LAST_FUNCTION_KEY) break;
            names.push_back({"kf" + std::to_string(number),
                             withModifier(FUNCTION_KEYS.at(key), FUNCTION_BLOCKS.at(block)),
                             block > 0});
        }
    }
    names.push_back({"kb2", extendedKey(KEYPAD_CENTRE)});
    names.push_back({"kcbt", extendedKey(SHIFT_TAB)});
    return names;
}

}  // namespace

const std::vector<EntryKey>& entryKeyNames() {
    static const std::vector<EntryKey> names = makeEntryKeyNames();
    return names;
}

std::optional<KeyText> builtInKey(std::string_view bytes) {
    KeyDecoder decoder({}, false);
    const KeyClock::time_point arrival{};
    decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                 arrival);
    // Long after: whatever waits is complete as it stands.
    auto key = decoder.nextKey(arrival + std::chrono::seconds{1});
    if (decoder.deadline()) return std::nullopt;  // the bytes were more than one key
    return key;
}

}  // namespace tomepeek
