#include "terminal/escape_keys.h"

#include <array>
#include <vector>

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

// Digits separated by ';'; an empty field is 0. Nothing for private forms
// ('?', '<', ...) and sub-parameters (':'), which no key uses here.
std::optional<std::vector<int>> numbers(std::string_view params) {
    std::vector<int> values;
    if (params.empty()) return values;
    values.push_back(0);
    for (char c : params) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (values.back() > 9999) return std::nullopt;
            values.back() = values.back() * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return values;
}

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
            return extendedKey(scan::home);
        case 2:
            return extendedKey(scan::insert);
        case 3:
            return extendedKey(scan::del);
        case 4:
        case 8:
            return extendedKey(scan::end);
        case 5:
            return extendedKey(scan::pageUp);
        case 6:
            return extendedKey(scan::pageDown);
        default:
            break;
    }
    if (number >= 11 && number <= 15) return functionKey(number - 10, modifiers);
    if (number >= 17 && number <= 21) return functionKey(number - 11, modifiers);
    if (number == 23 || number == 24) return functionKey(number - 12, modifiers);
    // vt220 F13-F20, which rxvt sends for Shift+F3 to Shift+F10.
    constexpr std::array<int, 8> shiftedFunctionKeys{25, 26, 28, 29, 31, 32, 33, 34};
    for (std::size_t i = 0; i < shiftedFunctionKeys.size(); ++i) {
        if (shiftedFunctionKeys[i] == number) {
            return functionKey(static_cast<int>(i) + 3, Modifiers{.shift = true});
        }
    }
    return std::nullopt;
}

// Finals shared by the CSI and SS3 forms of cursor and F1-F4 keys.
std::optional<KeyText> letterKey(char final, Modifiers modifiers) {
    switch (final) {
        case 'A':
        case 'a':  // rxvt: Shift (CSI) or Ctrl (SS3) with the lower-case letter
            return extendedKey(scan::up);
        case 'B':
        case 'b':
            return extendedKey(scan::down);
        case 'C':
        case 'c':
            return extendedKey(scan::right);
        case 'D':
        case 'd':
            return extendedKey(scan::left);
        case 'H':
            return extendedKey(scan::home);
        case 'F':
            return extendedKey(scan::end);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return functionKey(final - 'P' + 1, modifiers);
        default:
            return std::nullopt;
    }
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

constexpr unsigned char shiftTab = 15;

}  // namespace

std::optional<KeyText> csiKey(std::string_view params, std::string_view intermediates, char final) {
    if (!intermediates.empty()) return std::nullopt;
    const auto values = numbers(params);
    if (!values) return std::nullopt;
    switch (final) {
        case '~':
            if (values->size() == 1) return tildeKey(values->front(), {});
            if (values->size() == 2) return tildeKey(values->front(), xtermModifiers((*values)[1]));
            return std::nullopt;
        case '$':  // rxvt's Shift, Ctrl and Ctrl+Shift forms of the '~' keys
        case '^':
        case '@':
            if (values->size() != 1) return std::nullopt;
            return tildeKey(values->front(),
                            Modifiers{.shift = final != '^', .ctrl = final != '$'});
        case 'Z':
            return values->empty() ? std::optional{extendedKey(shiftTab)} : std::nullopt;
        default:
            break;
    }
    if (values->empty()) return letterKey(final, {});
    // "1;m"; other numbers before a letter are replies (a cursor report ends in R).
    if (final >= 'a' || values->size() != 2 || values->front() != 1) return std::nullopt;
    return letterKey(final, xtermModifiers((*values)[1]));
}

std::optional<KeyText> ss3Key(std::string_view params, char final) {
    const auto values = numbers(params);
    if (!values || values->size() > 1) return std::nullopt;
    const Modifiers modifiers = values->empty() ? Modifiers{} : xtermModifiers(values->front());
    if (auto key = letterKey(final, modifiers)) return key;
    return keypadKey(final);
}

std::optional<KeyText> linuxFunctionKey(char letter) {
    if (letter < 'A' || letter > 'E') return std::nullopt;
    return functionKey(letter - 'A' + 1, {});
}

std::optional<KeyText> altKey(std::uint8_t byte) {
    // Scan codes of the letter keys, a to z, on the PC keyboard.
    constexpr std::array<unsigned char, 26> letters{30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                    36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                    31, 20, 22, 47, 17, 45, 21, 44};
    if (byte >= 'a' && byte <= 'z')
        return extendedKey(letters[static_cast<std::size_t>(byte - 'a')]);
    if (byte >= 'A' && byte <= 'Z')
        return extendedKey(letters[static_cast<std::size_t>(byte - 'A')]);
    // Alt+1 to Alt+9 are 120-128, Alt+0 129, then Alt+- and Alt+=.
    if (byte >= '1' && byte <= '9')
        return extendedKey(static_cast<unsigned char>(120 + (byte - '1')));
    if (byte == '0') return extendedKey(129);
    if (byte == '-') return extendedKey(130);
    if (byte == '=') return extendedKey(131);
    return std::nullopt;
}

}  // namespace tomepeek
