// SPDX-License-Identifier: MIT
#include "terminal/capabilities/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/colour_form_name.h"
#include "support/pty_session.h"
#include "support/temporary_directory.h"
#include "terminal/capabilities/cursor_address.h"
#include "terminal/keys/entry_keys.h"
#include "terminal/keys/key_decoder.h"

namespace tomepeek {
namespace {

// Looks up the key that the loaded capabilities give for an exact byte sequence. The first match
// wins, and a sequence not in the list yields nullopt, so a test can compare the result with a key
// or check that a sequence is absent.
std::optional<KeyText> keyFor(const TerminalCapabilities& caps, std::string_view bytes) {
    const auto found = std::find_if(caps.keys.begin(), caps.keys.end(),
                                    [&](const KeySequence& key) { return key.bytes == bytes; });
    if (found == caps.keys.end()) return std::nullopt;
    return found->key;
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
  public:
    // A null value removes the variable for the scope, while an empty string sets it to empty. The
    // old value is copied into a std::string before the change, because setenv or unsetenv may
    // invalidate the pointer that getenv returned.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // An empty old_ means the variable did not exist before, so it is unset again. A variable that
    // existed with an empty value holds an engaged but empty string and is set back to that.
    // Guards in one scope unwind in reverse order, so nested guards on the same name restore
    // correctly.
    ~ScopedEnvironment() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would run the restoring destructor a second time, possibly after another guard had
    // changed the variable.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    // Holds the caller's pointer, not a copy, so the name must outlive the guard. The callers here
    // pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Builds the environment by hand without touching the process, so a case can combine TERM,
// COLORTERM, tmux and screen freely, whatever terminal the tests run in.
TerminalEnvironment environmentOf(const std::string& term, const std::string& colourTerm = "",
                                  bool tmux = false, bool screen = false) {
    TerminalEnvironment environment;
    environment.term = term;
    environment.colourTerm = colourTerm;
    environment.insideTmux = tmux;
    environment.insideScreen = screen;
    return environment;
}

// Loads by terminal name with no COLORTERM and no multiplexer. It passes the real key reading,
// which tests that look at caps.keys depend on; tests that check other fields pass {} instead.
TerminalCapabilities load(const std::string& term, bool utf8 = true) {
    return loadTerminalCapabilities(environmentOf(term), utf8, entryKeyReading());
}

TEST(TerminalCapabilities, ReadsTheXtermEntry) {
    const TerminalCapabilities caps = load("xterm-256color");
    EXPECT_TRUE(caps.usable);
    EXPECT_TRUE(caps.utf8);
    EXPECT_TRUE(caps.backgroundColourErase);
    // The cursor address is kept as the raw parameter string, with its % operators still in it.
    // appendCursorAddress fills in the row and column later.
    EXPECT_EQ(caps.cursorAddress, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(caps.clearToEndOfLine, "\x1b[K");
    EXPECT_EQ(caps.hideCursor, "\x1b[?25l");
    EXPECT_EQ(caps.disableAutoMargins, "\x1b[?7l");
    EXPECT_EQ(caps.keypadTransmit, "\x1b[?1h\x1b=");
    EXPECT_EQ(keyFor(caps, "\x1b[5~"), extendedKey(scan::PAGE_UP));
    // The arrow is expected as ESC O A, not ESC [ A, because keypadTransmit above contains ESC [ ?
    // 1 h, which switches the cursor keys to application mode.
    EXPECT_EQ(keyFor(caps, "\x1bOA"), extendedKey(scan::UP));
    EXPECT_EQ(keyFor(caps, "\x1bOP"), extendedKey(scan::F1));
    EXPECT_EQ(keyFor(caps, "\x1b[24~"), extendedKey(scan::F12));
}

// Each short move is the entry's own; running text on past the last column
// needs autowrap with the cursor waiting there (am and xenl).
TEST(TerminalCapabilities, ShortMovesAndAutowrapComeFromTheEntry) {
    // The default CursorMoves stands for an entry with every short move available, so a case below
    // names just the moves its terminal lacks.
    constexpr CursorMoves ALL{};
    const struct {
        const char* term;
        CursorMoves moves;
        bool wraps;
    } cases[] = {
        {"xterm-256color", ALL, true},
        {"tmux-256color", ALL, true},
        {"vt100", ALL, true},
        {"linux", ALL, true},
        // CUD and CUB by one are ESC [ B and ESC [ D, not LF and BS.
        {"ansi", {.lineFeed = false, .backspace = false}, false},
        // Its own cursor address and moves, none of them ECMA-48's; CR alone.
        {"vt52",
         {.addressDefaults = false,
          .up = false,
          .down = false,
          .forward = false,
          .backward = false,
          .lineFeed = false,
          .backspace = false},
         false},
    };
    for (const auto& c : cases) {
        const TerminalCapabilities caps = load(c.term);
        EXPECT_TRUE(caps.usable) << c.term;
        EXPECT_TRUE(caps.moves == c.moves) << c.term;
        EXPECT_EQ(caps.marginWraps, c.wraps) << c.term;
    }
    // The built-in fallback must offer the same moves and wrapping as the xterm entry, since it is
    // what an unknown terminal name gets.
    EXPECT_TRUE(fallbackCapabilities(true).moves == ALL);
    EXPECT_TRUE(fallbackCapabilities(true).marginWraps);
}

TEST(TerminalCapabilities, LinuxConsoleHasItsOwnKeys) {
    const TerminalCapabilities caps = load("linux", false);
    EXPECT_TRUE(caps.usable);
    EXPECT_FALSE(caps.utf8);
    EXPECT_EQ(keyFor(caps, "\x1b[[A"), extendedKey(scan::F1));
    EXPECT_EQ(keyFor(caps, "\x1b[1~"), extendedKey(scan::HOME));
    // This entry has no keypadTransmit string, so the arrows stay in their normal form. ESC [ A is
    // Up here and the application form ESC O A is not declared at all, the reverse of the xterm
    // entry.
    EXPECT_EQ(keyFor(caps, "\x1b[A"), extendedKey(scan::UP));
    EXPECT_EQ(keyFor(caps, "\x1bOA"), std::nullopt);
    EXPECT_EQ(caps.keypadTransmit, "");  // its keys never change
}

// What each entry declares, through the decoder as the console reads keys:
// the entry decides where terminals send the same bytes for other keys.
TEST(TerminalCapabilities, EveryKeyAnEntryDeclaresIsItsPcKey) {
    // The same bytes can stand for different keys in different entries, so each case pairs the
    // bytes with a terminal. The bare numbers are the extended PC scan codes expected for keys
    // written without a scan:: name.
    const struct {
        const char* term;
        std::string_view bytes;
        KeyText key;
    } cases[] = {
        {"linux", "\x1b[G", extendedKey(76)},               // kb2, the keypad's centre
        {"linux", "\x1b\t", extendedKey(15)},               // kcbt
        {"linux", "\x1b[[A", extendedKey(scan::F1)},        //
        {"linux", "\x1b[25~", extendedKey(86)},             // kf13: Shift+F3 on the console
        {"linux", "\x1b[5~", extendedKey(scan::PAGE_UP)},   //
        {"linux", "\x1b[4~", extendedKey(scan::END)},       //
        {"vt100", "\x1bOr", extendedKey(76)},               // kb2, '2' on other terminals
        {"xterm-256color", "\x1bOu", extendedKey(76)},      // kb2, '5' on others
        {"xterm-256color", "\x1b[Z", extendedKey(15)},      // kcbt
        {"xterm-256color", "\x1b[1;2P", extendedKey(84)},   // kf13, Shift+F1
        {"xterm-256color", "\x1b[1;5P", extendedKey(94)},   // kf25, Ctrl+F1
        {"xterm-256color", "\x1b[1;3P", extendedKey(104)},  // kf49, Alt+F1
        {"xterm-256color", "\x1b[5;5~", extendedKey(132)},  // kPRV5, Ctrl+PgUp
        {"xterm-256color", "\x1b[5;2~", extendedKey(scan::PAGE_UP)},  // kPRV: still PgUp
        {"xterm-256color", "\x1b[1;5D", extendedKey(115)},            // kLFT5
        {"xterm-256color", "\x1b[5~", extendedKey(scan::PAGE_UP)},    //
        {"rxvt", "\x1b[13^", extendedKey(96)},                        // kf25: Ctrl+F3 in rxvt
        {"rxvt", "\x1b[23$", extendedKey(135)},                       // kf21: Shift+F11
        {"rxvt", "\x1b[5^", extendedKey(132)},                        // Ctrl+PgUp
        {"rxvt", "\x1bOd", extendedKey(115)},                         // kLFT5
    };
    for (const auto& c : cases) {
        const TerminalCapabilities caps = load(c.term, false);
        KeyDecoder decoder(caps.keys, false);
        // The decoder takes its time from the caller, so the test picks fixed instants and needs
        // no sleeping. Starting an hour past the clock's epoch keeps the arrival distinct from a
        // default time_point.
        const auto arrival = KeyClock::time_point{} + std::chrono::hours{1};
        decoder.feed(
            std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
            arrival);
        // The key is asked for a full second after the bytes arrived, so the result does not hinge
        // on any short wait for further bytes.
        EXPECT_EQ(decoder.nextKey(arrival + std::chrono::seconds{1}), c.key)
            << c.term << " " << test_support::hexBytes(c.bytes);
        // No deadline may remain once the key is taken. One left over would mean the decoder still
        // held bytes, for instance the tail of a sequence it had recognised only in part.
        EXPECT_EQ(decoder.deadline(), std::nullopt) << c.term;
    }
}

// An entry without cursor addressing, an empty name and an unset TERM all give an unusable
// terminal. That differs from a name that is set but unknown, which falls back to the xterm set in
// the next test.
TEST(TerminalCapabilities, WithoutCursorAddressingTheTerminalIsNotUsable) {
    EXPECT_FALSE(load("dumb").usable);
    EXPECT_FALSE(load("").usable);
    // The guard needs a name: an unnamed temporary would restore TERM at the end of its own
    // statement, before ofProcess() reads it.
    const ScopedEnvironment noTerm("TERM", nullptr);
    EXPECT_FALSE(loadTerminalCapabilities(TerminalEnvironment::ofProcess(), true, {}).usable);
}

TEST(TerminalCapabilities, AnUnknownTerminalGetsTheXtermSet) {
    const TerminalCapabilities caps = load("no-such-terminal-here");
    const TerminalCapabilities fallback = fallbackCapabilities(true);
    EXPECT_TRUE(caps.usable);
    EXPECT_EQ(caps.cursorAddress, fallback.cursorAddress);
    // Compares the number of keys, not their contents; the PgUp lookup below samples one of them.
    EXPECT_EQ(caps.keys.size(), fallback.keys.size());
    EXPECT_EQ(keyFor(caps, "\x1b[5~"), extendedKey(scan::PAGE_UP));
    EXPECT_EQ(caps.enableAutoMargins, "\x1b[?7h");
}

// Entries that declare direct colour, as no entry installed by default does.
class DirectColourEntries {
  public:
    // Writes two entries and compiles them with tic. The -x option keeps RGB and Tc, which are not
    // standard capability names. In the first entry setaf picks a form by colour number: colour 3
    // gives ESC [ 33 m, while colour 200 gives ESC [ 38;5;200 m. The second has just 8 colours, so
    // the two differ in what remains when direct colour is ruled out.
    DirectColourEntries() {
        const std::string source =
            directory_.write("direct.ti",
                             "tomepeek-rgb|declares direct colour the ncurses way,\n"
                             "\tcolors#256, RGB, cup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m,\n"
                             "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m,\n"
                             "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48;5;%p1%d%;m,\n"
                             "tomepeek-tc|declares direct colour the tmux way,\n"
                             "\tcolors#8, Tc, cup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m,\n"
                             "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n");
        const std::string command =
            "tic -x -o '" + (directory_ / "terminfo") + "' '" + source + "' 2>/dev/null";
        // A missing tic and a failed compilation both give a nonzero status. The result is stored
        // rather than asserted because gtest's fatal assertions cannot be used in a constructor;
        // the test asserts compiled() itself.
        compiled_ = std::system(command.c_str()) == 0;
    }
    bool compiled() const { return compiled_; }
    std::string path() const { return directory_ / "terminfo"; }

  private:
    // Declared first so that the directory exists before the constructor body writes into it.
    test_support::TemporaryDirectory directory_;
    bool compiled_ = false;
};

using test_support::nameOf;

TEST(TerminalCapabilities, ColourFormComesFromTheEntryAndTheEnvironment) {
    const DirectColourEntries entries;
    ASSERT_TRUE(entries.compiled());
    // Must come after entries: destruction runs in reverse, so TERMINFO is restored before the
    // directory object goes away. ncurses looks in TERMINFO first and then in its usual places, so
    // system entries such as xterm-256color are still found.
    const ScopedEnvironment terminfo("TERMINFO", entries.path().c_str());
    // The cases fix an order of precedence. Inside GNU screen neither the entry nor COLORTERM can
    // yield direct colour, and the entry's colour count decides: tomepeek-rgb with 256 drops to
    // indexed, tomepeek-tc with 8 to sixteen. Elsewhere COLORTERM raises any entry to direct, even
    // vt100, but it must be exactly "truecolor" or "24bit", so "TrueColor" and "yes" change
    // nothing.
    struct Case {
        const char* term;
        const char* colourTerm;
        bool tmux, screen;
        ColourForm form;
    };
    using enum ColourForm;
    for (const Case& c : {
             Case{"xterm-256color", "", false, false, indexed},
             Case{"tmux-256color", "", true, false, indexed},
             Case{"xterm", "", false, false, sixteen},
             Case{"linux", "", false, false, sixteen},
             Case{"no-such-terminal-here", "", false, false, sixteen},
             Case{"vt100", "", false, false, none},
             Case{"tomepeek-rgb", "", false, false, direct},
             Case{"tomepeek-tc", "", false, false, direct},
             // Inside GNU screen the entry's RGB or Tc is not trusted.
             Case{"tomepeek-rgb", "", false, true, indexed},
             Case{"tomepeek-tc", "", false, true, sixteen},
             // Its setaf writes 38:2, but screen reads 38;5;n whatever it says.
             Case{"xterm-direct", "", false, false, direct},
             Case{"xterm-direct", "", false, true, indexed},
             Case{"xterm-direct", "truecolor", true, true, indexed},
             Case{"xterm-256color", "truecolor", false, false, direct},
             Case{"xterm-256color", "24bit", true, false, direct},
             Case{"vt100", "truecolor", false, false, direct},
             Case{"no-such-terminal-here", "24bit", false, false, direct},
             Case{"xterm-256color", "yes", false, false, indexed},
             Case{"xterm-256color", "TrueColor", false, false, indexed},
             // GNU screen passes on the outer terminal's COLORTERM.
             Case{"xterm-256color", "truecolor", false, true, indexed},
             Case{"screen-256color", "truecolor", true, true, indexed},
             Case{"screen", "24bit", false, true, sixteen},
         }) {
        const TerminalEnvironment environment =
            environmentOf(c.term, c.colourTerm, c.tmux, c.screen);
        // Comparing names rather than enum values makes a failure print the colour form in words.
        EXPECT_STREQ(nameOf(loadTerminalCapabilities(environment, true, {}).colourForm),
                     nameOf(c.form))
            << c.term << " COLORTERM=" << c.colourTerm << " TMUX " << c.tmux << " STY " << c.screen;
    }
}

TEST(TerminalCapabilities, BackgroundColourEraseIsTrustedWhereTheTerminalDoesIt) {
    // GNU screen overrules everything else, then tmux, then the entry. So screen-256color erases
    // in the background colour with tmux set, does not by its entry alone, and does not when both
    // flags are set.
    struct Case {
        const char* term;
        bool tmux, screen;
        bool erases;
    };
    for (const Case& c : {
             Case{"xterm-256color", false, false, true},
             Case{"ansi", false, false, false},
             Case{"no-such-terminal-here", false, false, true},
             // tmux erases in the background colour though its entries lack bce.
             Case{"tmux-256color", false, false, true},
             Case{"tmux-256color", true, false, true},
             Case{"screen-256color", true, false, true},
             Case{"screen-256color", false, false, false},
             // GNU screen does not, whatever TERM (its `term`) or TMUX say.
             Case{"xterm-256color", false, true, false},
             Case{"no-such-terminal-here", false, true, false},
             Case{"screen-256color", true, true, false},
             Case{"tmux-256color", true, true, false},
         }) {
        const TerminalEnvironment environment = environmentOf(c.term, "", c.tmux, c.screen);
        EXPECT_EQ(loadTerminalCapabilities(environment, true, {}).backgroundColourErase, c.erases)
            << c.term << " TMUX " << c.tmux << " STY " << c.screen;
    }
    // An entry without rmam gets no autowrap switch of another terminal's.
    EXPECT_EQ(load("screen").disableAutoMargins, "");
}

// An empty TMUX counts as not being inside tmux, while a nonempty STY counts as being inside
// screen. All four variables are set before ofProcess() takes its snapshot.
TEST(TerminalCapabilities, TheEnvironmentIsReadFromTheProcess) {
    const ScopedEnvironment term("TERM", "xterm-256color");
    const ScopedEnvironment colourTerm("COLORTERM", "truecolor");
    const ScopedEnvironment tmux("TMUX", "");
    const ScopedEnvironment screen("STY", "1234.pts-0.host");
    const TerminalEnvironment environment = TerminalEnvironment::ofProcess();
    EXPECT_EQ(environment.term, "xterm-256color");
    EXPECT_EQ(environment.colourTerm, "truecolor");
    EXPECT_FALSE(environment.insideTmux);
    EXPECT_TRUE(environment.insideScreen);
}

// Compiles terminfo source into a private database and points TERMINFO at it.
class CraftedEntries : public ::testing::Test {
  protected:
    void compile(const std::string& source) {
        const std::string file = folder.write("entries.src", source);
        // The compiled entries go straight into the folder that TERMINFO already names, so a later
        // load by entry name finds them.
        const std::string command =
            "tic -x -o '" + folder.path().string() + "' '" + file + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "tic cannot compile entries here";
    }

    // Must stay above terminfo, whose initialiser reads this folder's path. The same order
    // restores TERMINFO before the folder is destroyed.
    test_support::TemporaryDirectory folder;
    ScopedEnvironment terminfo{"TERMINFO", folder.path().c_str()};
};

// Three ways for a cup to exist yet send nothing: it is empty, it holds just a padding delay, or
// it pushes both parameters without printing them. The terminal then counts as unusable, and no
// standard address is put in its place.
TEST_F(CraftedEntries, ACursorAddressThatMovesNothingIsRefused) {
    compile(
        "tp-empty|cup empty,\n\tcup=,\n"
        "tp-padding|cup padding only,\n\tcup=$<5>,\n"
        "tp-silent|cup that prints nothing,\n\tcup=%p1%p2,\n");
    for (const char* name : {"tp-empty", "tp-padding", "tp-silent"}) {
        EXPECT_FALSE(
            loadTerminalCapabilities(TerminalEnvironment{.term = name, .colourTerm = {}}, true, {})
                .usable)
            << name;
    }
}

// Here cup would send something but cannot be evaluated: one uses a conditional, the other adds
// the row to the largest int. Unlike a silent cup, this keeps the terminal usable and replaces the
// string with the standard ANSI address.
TEST_F(CraftedEntries, ACursorAddressThatCannotBeFollowedFallsBackToAnsi) {
    compile(
        "tp-unknown|cup with a conditional,\n\tcup=\\E[%i%p1%d;%p2%?%t%;H,\n"
        "tp-overflow|cup whose sum leaves int,\n\tcup=\\E[%p1%{2147483647}%+%d;%p2%dH,\n");
    for (const char* name : {"tp-unknown", "tp-overflow"}) {
        const TerminalCapabilities caps =
            loadTerminalCapabilities(TerminalEnvironment{.term = name, .colourTerm = {}}, true, {});
        EXPECT_TRUE(caps.usable) << name;
        EXPECT_EQ(caps.cursorAddress, "\x1b[%i%p1%d;%p2%dH") << name;
    }
}

// Rows and columns are passed counting from 1 and reach the string counting from 0, unless %i adds
// the one back. Row 3, column 2 with ESC Y thus become 2 + 32 = 34 and 1 + 32 = 33, the characters
// " and !. Without %i, row 10 and column 20 print as 9 and 19.
TEST(CursorAddress, FormatsTheParameterStringsEntriesUse) {
    struct Case {
        const char* cup;
        int row, column;
        const char* expected;
    };
    for (const Case& c :
         {Case{"\x1b[%i%p1%d;%p2%dH", 1, 1, "\x1b[1;1H"},
          Case{"\x1b[%i%p1%d;%p2%dH", 25, 80, "\x1b[25;80H"},
          Case{"\x1bY%p1%' '%+%c%p2%' '%+%c", 3, 2, "\x1bY\"!"},
          Case{"\x1b=%p1%{32}%+%c%p2%{32}%+%c", 1, 1, "\x1b=  "},
          Case{"\x1b[%i%p1%03d;%p2%2dH", 5, 7, "\x1b[005; 7H"},
          Case{"\x1b&a%p2%dc%p1%dY", 10, 20, "\x1b&a19c9Y"}, Case{"%%%i%p1%d", 1, 1, "%1"}}) {
        // The existing x shows that the address is appended and does not replace what the buffer
        // already holds.
        std::string out = "x";
        EXPECT_TRUE(appendCursorAddress(out, c.cup, c.row, c.column)) << c.cup;
        EXPECT_EQ(out, std::string("x") + c.expected) << c.cup;
    }
    // Both strings go wrong partway, after output such as ESC [ could already have been produced:
    // one at a conditional, the other at a lone % at its end. The buffer must come back unchanged,
    // with no partial sequence in it.
    std::string out = "kept";
    EXPECT_FALSE(appendCursorAddress(out, "\x1b[%i%p1%d;%p2%?%t%;H", 1, 1));
    EXPECT_FALSE(appendCursorAddress(out, "\x1b[%p1%", 1, 1));
    EXPECT_EQ(out, "kept");
}

TEST(CursorAddress, ArithmeticThatLeavesIntFails) {
    std::string out = "kept";
    // Row 3 is pushed as 2. So 2 + 2147483647 passes the top of int, -2147483647 - 2 passes the
    // bottom, and 0 - (-2147483648) is one too large. The last two fail on a constant that does
    // not fit int by itself.
    for (const char* cup : {"%p1%{2147483647}%+%d", "%{-2147483647}%p1%-%d",
                            "%{0}%{-2147483648}%-%d", "%{2147483648}%d", "%{-99999999999}%d"}) {
        EXPECT_FALSE(appendCursorAddress(out, cup, 3, 3)) << cup;
    }
    EXPECT_EQ(out, "kept");
    // The boundary itself is accepted: 2 + 2147483645 is exactly 2147483647, the largest 32-bit
    // int. The result follows "kept", which also shows that the failures above added nothing.
    EXPECT_TRUE(appendCursorAddress(out, "%p1%{2147483645}%+%d", 3, 3));
    EXPECT_EQ(out, "kept2147483647");
}

}  // namespace
}  // namespace tomepeek
