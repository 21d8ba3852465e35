// SPDX-License-Identifier: MIT
#include "terminal/keys/escape_keys.h"

#include <array>
#include <string_view>

namespace tomepeek {

namespace {

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// xterm sends 1 + a bit set (1 Shift, 2 Alt, 4 Ctrl) as the last parameter.
Modifiers xtermModifiers(int value) {
    if (value < 1) return {};
    const int bits = value - 1;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// No key has more than two parameters: a longer list is no key.
struct Parameters {
    std::array<int, 2> values{};
    std::size_t count = 0;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    int front() const { return values[0]; }
    int operator[](std::size_t index) const { return values.at(index); }
};

// Digits separated by ';'; an empty field is 0. Nothing for private forms
// ('?', '<', ...) and sub-parameters (':'), which no key uses here.
std::optional<Parameters> numbers(std::string_view params) {
    Parameters parameters;
    if (params.empty()) return parameters;
    parameters.count = 1;
    for (char c : params) {
        if (c == ';') {
            if (parameters.count == parameters.values.size()) return std::nullopt;
            ++parameters.count;
        } else if (c >= '0' && c <= '9') {
            int& value = parameters.values.at(parameters.count - 1);
            if (value > 9999) return std::nullopt;
            value = value * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return parameters;
}

struct NavigationKey {
    unsigned char plain;
    unsigned char ctrl;
    unsigned char alt;
};

// The PC's codes for the navigation keys alone, with Ctrl and with Alt;
// Shift changes none of them.
constexpr auto NAVIGATION_KEYS = std::to_array<NavigationKey>({
    {scan::HOME, 119, 151},
    {scan::UP, 141, 152},
    {scan::PAGE_UP, 132, 153},
    {scan::LEFT, 115, 155},
    {scan::RIGHT, 116, 157},
    {scan::END, 117, 159},
    {scan::DOWN, 145, 160},
    {scan::PAGE_DOWN, 118, 161},
    {scan::INSERT, 146, 162},
    {scan::DEL, 147, 163},
});

KeyText navigationKey(unsigned char plain, Modifiers modifiers) {
    for (const NavigationKey& key : NAVIGATION_KEYS) {
        if (key.plain == plain) {
            return extendedKey(modifiers.alt ? key.alt : modifiers.ctrl ? key.ctrl : key.plain);
        }
    }
    return extendedKey(plain);
}

struct AltCode {
    std::string_view characters;
    unsigned char scanCode;
};

// Alt with a character gives the code of the key it is on (US layout):
// letters their scan code, the top row 120-131; Shift changes nothing.
constexpr auto ALT_CODES = std::to_array<AltCode>({
    {"1!", 120}, {"2@", 121}, {"3#", 122}, {"4$", 123}, {"5%", 124}, {"6^", 125},  // digits
    {"7&", 126}, {"8*", 127}, {"9(", 128}, {"0)", 129}, {"-_", 130}, {"=+", 131},  //
    {"qQ", 16},  {"wW", 17},  {"eE", 18},  {"rR", 19},  {"tT", 20},  {"yY", 21},   // upper row
    {"uU", 22},  {"iI", 23},  {"oO", 24},  {"pP", 25},  {"[{", 26},  {"]}", 27},   //
    {"aA", 30},  {"sS", 31},  {"dD", 32},  {"fF", 33},  {"gG", 34},  {"hH", 35},   // home row
    {"jJ", 36},  {"kK", 37},  {"lL", 38},  {";:", 39},  {"'\"", 40}, {"`~", 41},   //
    {"\\|", 43}, {"zZ", 44},  {"xX", 45},  {"cC", 46},  {"vV", 47},  {"bB", 48},   // lower row
    {"nN", 49},  {"mM", 50},  {",<", 51},  {".>", 52},  {"/?", 53},                //
});

KeyText functionKey(int number, Modifiers modifiers) {
    // The PC numbers F1-F10 and F11-F12 in separate blocks.
    if (number <= 10) {
        const int base = modifiers.alt ? 104 : modifiers.ctrl ? 94 : modifiers.shift ? 84 : 59;
        return extendedKey(static_cast<unsigned char>(base + number - 1));
    }
    const int base = modifiers.alt ? 139 : modifiers.ctrl ? 137 : modifiers.shift ? 135 : 133;
    return extendedKey(static_cast<unsigned char>(base + number - 11));
}

std::optional<KeyText> tildeKey(int number, Modifiers modifiers) {
    switch (number) {
        case 1:
        case 7:
            return navigationKey(scan::HOME, modifiers);
        case 2:
            return navigationKey(scan::INSERT, modifiers);
        case 3:
            return navigationKey(scan::DEL, modifiers);
        case 4:
        case 8:
            return navigationKey(scan::END, modifiers);
        case 5:
            return navigationKey(scan::PAGE_UP, modifiers);
        case 6:
            return navigationKey(scan::PAGE_DOWN, modifiers);
        default:
            break;
    }
    if (number >= 11 && number <= 15) return functionKey(number - 10, modifiers);
    if (number >= 17 && number <= 21) return functionKey(number - 11, modifiers);
    if (number == 23 || number == 24) return functionKey(number - 12, modifiers);
    // vt220 F13-F20, which rxvt sends for Shift+F3 to Shift+F10.
    constexpr auto SHIFTED_FUNCTION_KEYS = std::to_array({25, 26, 28, 29, 31, 32, 33, 34});
    for (std::size_t i = 0; i < SHIFTED_FUNCTION_KEYS.size(); ++i) {
        if (SHIFTED_FUNCTION_KEYS[i] == number) {
            return functionKey(static_cast<int>(i) + 3, Modifiers{.shift = true});
        }
    }
    return std::nullopt;
}

// Finals shared by the CSI and SS3 forms of cursor and F1-F4 keys. rxvt
// sends the arrows with Shift (CSI) or Ctrl (SS3) as lower-case letters.
std::optional<KeyText> letterKey(char final, Modifiers modifiers) {
    switch (final) {
        case 'A':
        case 'a':
            return navigationKey(scan::UP, modifiers);
        case 'B':
        case 'b':
            return navigationKey(scan::DOWN, modifiers);
        case 'C':
        case 'c':
            return navigationKey(scan::RIGHT, modifiers);
        case 'D':
        case 'd':
            return navigationKey(scan::LEFT, modifiers);
        case 'H':
            return navigationKey(scan::HOME, modifiers);
        case 'F':
            return navigationKey(scan::END, modifiers);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return functionKey(final - 'P' + 1, modifiers);
        default:
            return std::nullopt;
    }
}

bool isRxvtArrow(char final) {
    return final >= 'a' && final <= 'd';
}

// Keypad keys in application mode give the characters they are labelled with.
std::optional<KeyText> keypadKey(char final) {
    if (final >= 'p' && final <= 'y')
        return characterKey(static_cast<unsigned char>('0' + (final - 'p')));
    switch (final) {
        case 'M':
            return characterKey(13);
        case 'X':
            return characterKey('=');
        case 'j':
            return characterKey('*');
        case 'k':
            return characterKey('+');
        case 'l':
            return characterKey(',');
        case 'm':
            return characterKey('-');
        case 'n':
            return characterKey('.');
        case 'o':
            return characterKey('/');
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<KeyText> csiKey(std::string_view params, std::string_view intermediates, char final) {
    if (!intermediates.empty()) return std::nullopt;
    const auto values = numbers(params);
    if (!values) return std::nullopt;
    switch (final) {
        case '~':
            if (values->size() == 1) return tildeKey(values->front(), {});
            if (values->size() == 2) return xtermKey(values->front(), final, (*values)[1]);
            return std::nullopt;
        case '$':  // rxvt's Shift, Ctrl and Ctrl+Shift forms of the '~' keys
        case '^':
        case '@':
            if (values->size() != 1) return std::nullopt;
            return tildeKey(values->front(),
                            Modifiers{.shift = final != '^', .ctrl = final != '$'});
        case 'Z':
            return values->empty() ? std::optional{extendedKey(scan::SHIFT_TAB)} : std::nullopt;
        default:
            break;
    }
    if (values->empty()) return letterKey(final, {.shift = isRxvtArrow(final)});
    if (values->size() != 2) return std::nullopt;
    return xtermKey(values->front(), final, (*values)[1]);
}

std::optional<KeyText> xtermKey(int number, char final, int modifier) {
    if (final == '~') return tildeKey(number, xtermModifiers(modifier));
    // "1;m"; other numbers before a letter are replies (a cursor report ends in R).
    if (final >= 'a' || number != 1) return std::nullopt;
    return letterKey(final, xtermModifiers(modifier));
}

std::optional<KeyText> ss3Key(std::string_view params, char final) {
    const auto values = numbers(params);
    if (!values || values->size() > 1) return std::nullopt;
    const Modifiers modifiers =
        values->empty() ? Modifiers{.ctrl = isRxvtArrow(final)} : xtermModifiers(values->front());
    if (auto key = letterKey(final, modifiers)) return key;
    return keypadKey(final);
}

std::optional<KeyText> linuxFunctionKey(char letter) {
    if (letter < 'A' || letter > 'E') return std::nullopt;
    return functionKey(letter - 'A' + 1, {});
}

std::optional<KeyText> altKey(std::uint8_t byte) {
    for (const AltCode& code : ALT_CODES) {
        if (code.characters.find(static_cast<char>(byte)) != std::string_view::npos) {
            return extendedKey(code.scanCode);
        }
    }
    return std::nullopt;
}

KeyText withAlt(const KeyText& key) {
    if (key.size() == 1) return altKey(static_cast<std::uint8_t>(key.front())).value_or(key);
    const auto code = static_cast<unsigned char>(key.back());
    for (const NavigationKey& navigation : NAVIGATION_KEYS) {
        if (code == navigation.plain || code == navigation.ctrl || code == navigation.alt) {
            return extendedKey(navigation.alt);
        }
    }
    // F1-F10 alone 59-68, with Shift 84-93, with Ctrl 94-103; F11-F12
    // alone, with Shift and with Ctrl 133-138. Alt outranks both.
    if (code >= 59 && code <= 68) return functionKey(code - 59 + 1, {.alt = true});
    if (code >= 84 && code <= 103) return functionKey((code - 84) % 10 + 1, {.alt = true});
    if (code >= 133 && code <= 138) return functionKey((code - 133) % 2 + 11, {.alt = true});
    if (code == scan::SHIFT_TAB) return extendedKey(scan::ALT_TAB);
    return key;
}

}  // namespace tomepeek
