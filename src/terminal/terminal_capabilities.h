#pragma once

#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace tomepeek {

// What the renderer and the key decoder need to know of a terminal, read
// once at start from terminfo, with xterm-compatible fallbacks.
struct TerminalCapabilities {
    bool usable = true;  // false: no cursor addressing (TERM=dumb and the like)
    bool utf8 = true;    // the locale's character set is UTF-8
    bool backgroundColorErase = true;
    int colors = 16;
    std::string cursorAddress;  // terminfo cup
    std::string clearScreen;
    std::string clearToEndOfLine;
    std::string hideCursor;
    std::string showCursor;
    std::string resetAttributes;
    std::string bell;
    std::string enableAutoMargins;
    std::string disableAutoMargins;
    std::string keypadTransmit;  // smkx
    std::string keypadLocal;     // rmkx
    std::vector<KeySequence> keys;
};

// Reads terminfo for `term` (nullptr: $TERM); `utf8` from the locale.
// Not usable: no TERM, or an entry without cursor addressing (dumb,
// hardcopy). A TERM without an entry gets the xterm set; an entry lacking a
// capability gets xterm's form of it, except the keypad switch.
TerminalCapabilities loadTerminalCapabilities(const char* term, bool utf8);

// The xterm-compatible set used when terminfo has no entry.
TerminalCapabilities fallbackCapabilities(bool utf8);

}  // namespace tomepeek
