// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_text.h"
#include "terminal/capabilities/key_sequence.h"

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

// The short cursor moves the entry has, each in the one form the renderer
// writes: ECMA-48's with a count, or the ASCII control.
struct CursorMoves {
    bool addressDefaults = true;  // cup is ECMA-48's CUP: parameters of 1 may be left out
    bool up = true;               // cuu: CSI n A
    bool down = true;             // cud: CSI n B
    bool forward = true;          // cuf: CSI n C
    bool backward = true;         // cub: CSI n D
    bool carriageReturn = true;   // cr: CR
    bool lineFeed = true;         // cud1: LF
    bool backspace = true;        // cub1: BS
    friend bool operator==(const CursorMoves&, const CursorMoves&) = default;
};

// The SGR parameters the entry shows the terminal takes; the renderer joins
// them into one SGR. The colour parameters come with the colour form.
struct SgrParameters {
    bool reset = true;     // sgr0: CSI m
    bool bold = true;      // CSI 1 m
    bool reverse = true;   // rev: CSI 7 m
    bool blink = true;     // CSI 5 m
    bool turnsOff = true;  // CSI 22, 25, 27 m end each alone (rmso CSI 27 m or rmul CSI 24 m)
};

// What the renderer and the key decoder need to know of a terminal, read
// once at start from terminfo, with xterm-compatible fallbacks.
struct TerminalCapabilities {
    bool usable = true;  // false: no cursor addressing (TERM=dumb and the like)
    bool utf8 = true;    // the locale's character set is UTF-8
    bool backgroundColourErase = true;
    ColourForm colourForm = ColourForm::sixteen;
    CursorMoves moves;
    SgrParameters renditions;
    // am and xenl: after the last column the cursor waits there, and the
    // next character goes to the next row's start (CR LF too).
    bool marginWraps = true;
    // am without xenl, and no rmam to turn it off: a character in the last
    // column takes the cursor to the next row at once, and one in the last
    // cell of the last row scrolls the screen.
    bool wrapsAtOnce = false;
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

// How the keys an entry declares are read, as the key decoder's room knows
// them: the capability names to ask the entry for and, for the string found
// under the name at `index`, the key it stands for (none: it is no key).
struct EntryKeyReading {
    std::vector<std::string_view> names;
    std::function<std::optional<KeyText>(std::size_t index, std::string_view bytes)> keyOf;
};

// Reads terminfo for the environment's TERM; `utf8` from the locale; the
// entry's keys as `keys` reads them (none without). Not usable: no TERM, or
// an entry without cursor addressing (dumb, hardcopy). A TERM without an
// entry gets the xterm set; with an entry, every string is the entry's own,
// and what it lacks is done without.
TerminalCapabilities loadTerminalCapabilities(const TerminalEnvironment& environment, bool utf8,
                                              const EntryKeyReading& keys);

// The xterm-compatible set used when terminfo has no entry.
TerminalCapabilities fallbackCapabilities(bool utf8);

}  // namespace tomepeek
