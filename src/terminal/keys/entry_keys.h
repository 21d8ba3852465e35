#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_text.h"

namespace tomepeek {

// A key capability a terminfo entry may declare, and the PC key it stands
// for. `byBytes`: the name numbers the key by a convention that entries do
// not share (the function keys past F12), so where the built-in forms read
// the entry's bytes as a key, that reading is the key.
struct EntryKey {
    std::string capability;
    KeyText key;
    bool byBytes = false;
};

// Every key capability the decoder takes from an entry: the navigation
// keys and the arrows with their Shift, Ctrl and Alt forms (xterm's
// extended names such as kLFT5), F1-F63, the keypad's centre and Shift+Tab.
const std::vector<EntryKey>& entryKeyNames();

// The key the built-in forms read from `bytes`, when the bytes are that one
// key whole.
std::optional<KeyText> builtInKey(std::string_view bytes);

}  // namespace tomepeek
