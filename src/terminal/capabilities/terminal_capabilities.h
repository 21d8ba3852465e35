#pragma once

#include <string>
#include <vector>

#include "terminal/keys/key_sequence.h"

namespace tomepeek {

// How colours are written: the best form the terminal can show.
enum class ColourForm {
    none,     // no colour at all: reverse video and bold stand in
    sixteen,  // 30-37 / 40-47, bright as 90-97: the terminal's theme colours
    indexed,  // 256 colours: the cube and grey ramp entries nearest the palette
    direct,   // 24-bit colour: the palette itself
};

// What the environment says about the terminal; read only to learn what it
// can show.
struct TerminalEnvironment {
    std::string term;           // TERM
    std::string colourTerm;     // COLORTERM
    bool insideTmux = false;    // TMUX set
    bool insideScreen = false;  // STY set: GNU screen

    static TerminalEnvironment ofProcess();
};

// What the renderer and the key decoder need to know of a terminal, read
// once at start from terminfo, with xterm-compatible fallbacks.
struct TerminalCapabilities {
    bool usable = true;  // false: no cursor addressing (TERM=dumb and the like)
    bool utf8 = true;    // the locale's character set is UTF-8
    bool backgroundColorErase = true;
    ColourForm colourForm = ColourForm::sixteen;
    // The entry's cursor address is ECMA-48's CUP: the terminal then takes
    // CUP with its parameters left out, CUU, CUD, CUF, CUB, CR, LF and BS.
    bool ecmaCursorMoves = true;
    // am and xenl: after the last column the cursor waits there, and the
    // next character goes to the next row's start (CR LF too).
    bool marginWraps = true;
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

// Reads terminfo for the environment's TERM; `utf8` from the locale.
// Not usable: no TERM, or an entry without cursor addressing (dumb,
// hardcopy). A TERM without an entry gets the xterm set; an entry lacking a
// capability gets xterm's form of it, except the keypad switch.
TerminalCapabilities loadTerminalCapabilities(const TerminalEnvironment& environment, bool utf8);

// The xterm-compatible set used when terminfo has no entry.
TerminalCapabilities fallbackCapabilities(bool utf8);

}  // namespace tomepeek
