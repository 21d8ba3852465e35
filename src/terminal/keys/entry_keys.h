// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "console/key_text.h"
#include "terminal/capabilities/terminal_capabilities.h"

namespace tomepeek {

// A key capability a terminfo entry may declare, and the PC key it stands
// for, as xterm sends that key: the CSI parameter before the modifier (1
// before a letter), the final, and the modifier parameter (1 + Shift 1,
// Alt 2, Ctrl 4). The built-in forms read that into the PC key, so the PC's
// modifier rules live in one place.
struct EntryKey {
    std::array<char, 8> name{};
    std::size_t nameLength = 0;
    int number = 0;
    char final = 0;
    int modifier = 1;
    // The name numbers the key by a convention that entries do not share
    // (the function keys past F12): where the built-in forms read the
    // entry's bytes as a key, that reading is the key.
    bool byBytes = false;
    unsigned char scanCode = 0;  // a key without an xterm form: its scan code

    std::string_view capability() const { return {name.data(), nameLength}; }
    KeyText key() const;
};

// Every key capability the decoder takes from an entry: the navigation
// keys and the arrows with their Shift, Ctrl and Alt forms (xterm's
// extended names such as kLFT5), F1-F63, the keypad's centre and Shift+Tab.
std::span<const EntryKey> entryKeyNames();

// The entry's keys and the built-in forms meet here. An entry's string
// stands for the key its name gives, also where the built-in table reads
// the same bytes as another key (terminals differ; the entry speaks for its
// own): the decoder tries these sequences before its built-in forms. Only
// the function keys past F12 have no PC key of their own name: xterm's
// entries number them by modifier (kf13 Shift+F1), the vt220's and the
// Linux console's by key (kf13 is Shift+F3 there), so their bytes decide
// where the built-in table reads them. Single bytes (DEL for kdch1 on some
// entries) arrive as characters, so are no keys here.
EntryKeyReading entryKeyReading();

// The key the built-in forms read from `bytes`, when the bytes are one
// whole CSI, SS3 or Linux console function key sequence.
std::optional<KeyText> builtInKey(std::string_view bytes);

}  // namespace tomepeek
