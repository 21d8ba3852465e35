#include "terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/temporary_directory.h"
#include "terminal/cursor_address.h"

namespace tomepeek {
namespace {

std::optional<KeyText> keyFor(const TerminalCapabilities& caps, std::string_view bytes) {
    const auto found = std::find_if(caps.keys.begin(), caps.keys.end(),
                                    [&](const KeySequence& key) { return key.bytes == bytes; });
    if (found == caps.keys.end()) return std::nullopt;
    return found->key;
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TerminalCapabilities, ReadsTheXtermEntry) {
    const TerminalCapabilities caps = loadTerminalCapabilities("xterm-256color", true);
    EXPECT_TRUE(caps.usable);
    EXPECT_TRUE(caps.utf8);
    EXPECT_TRUE(caps.backgroundColorErase);
    EXPECT_EQ(caps.colors, 256);
    EXPECT_EQ(caps.cursorAddress, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(caps.clearToEndOfLine, "\x1b[K");
    EXPECT_EQ(caps.hideCursor, "\x1b[?25l");
    EXPECT_EQ(caps.disableAutoMargins, "\x1b[?7l");
    EXPECT_EQ(caps.keypadTransmit, "\x1b[?1h\x1b=");
    EXPECT_EQ(keyFor(caps, "\x1b[5~"), extendedKey(scan::pageUp));
    EXPECT_EQ(keyFor(caps, "\x1bOA"), extendedKey(scan::up));
    EXPECT_EQ(keyFor(caps, "\x1bOP"), extendedKey(scan::f1));
    EXPECT_EQ(keyFor(caps, "\x1b[24~"), extendedKey(scan::f12));
}

TEST(TerminalCapabilities, LinuxConsoleHasEightColoursAndItsOwnKeys) {
    const TerminalCapabilities caps = loadTerminalCapabilities("linux", false);
    EXPECT_TRUE(caps.usable);
    EXPECT_FALSE(caps.utf8);
    EXPECT_EQ(caps.colors, 8);
    EXPECT_EQ(keyFor(caps, "\x1b[[A"), extendedKey(scan::f1));
    EXPECT_EQ(keyFor(caps, "\x1b[1~"), extendedKey(scan::home));
    EXPECT_EQ(keyFor(caps, "\x1b[A"), extendedKey(scan::up));
    EXPECT_EQ(keyFor(caps, "\x1bOA"), std::nullopt);
    EXPECT_EQ(caps.keypadTransmit, "");  // its keys never change
}

TEST(TerminalCapabilities, WithoutCursorAddressingTheTerminalIsNotUsable) {
    EXPECT_FALSE(loadTerminalCapabilities("dumb", true).usable);
    EXPECT_FALSE(loadTerminalCapabilities("", true).usable);
    const ScopedEnvironment noTerm("TERM", nullptr);
    EXPECT_FALSE(loadTerminalCapabilities(nullptr, true).usable);
}

TEST(TerminalCapabilities, AnUnknownTerminalGetsTheXtermSet) {
    const TerminalCapabilities caps = loadTerminalCapabilities("no-such-terminal-here", true);
    const TerminalCapabilities fallback = fallbackCapabilities(true);
    EXPECT_TRUE(caps.usable);
    EXPECT_EQ(caps.cursorAddress, fallback.cursorAddress);
    EXPECT_EQ(caps.keys.size(), fallback.keys.size());
    EXPECT_EQ(keyFor(caps, "\x1b[5~"), extendedKey(scan::pageUp));
    EXPECT_EQ(caps.enableAutoMargins, "\x1b[?7h");
}

TEST(TerminalCapabilities, MultiplexersEraseInTheBackgroundColour) {
    {
        const ScopedEnvironment outsideTmux("TMUX", nullptr);
        EXPECT_TRUE(loadTerminalCapabilities("tmux-256color", true).backgroundColorErase);
        EXPECT_FALSE(loadTerminalCapabilities("screen-256color", true).backgroundColorErase);
        EXPECT_FALSE(loadTerminalCapabilities("ansi", true).backgroundColorErase);
        // An entry without rmam still gets autowrap switched off.
        EXPECT_EQ(loadTerminalCapabilities("screen", true).disableAutoMargins, "\x1b[?7l");
    }
    const ScopedEnvironment insideTmux("TMUX", "/tmp/tmux-1000/default,1,0");
    EXPECT_TRUE(loadTerminalCapabilities("screen-256color", true).backgroundColorErase);
}

// Compiles terminfo source into a private database and points TERMINFO at it.
class CraftedEntries : public ::testing::Test {
  protected:
    void compile(const std::string& source) {
        const std::string file = folder.write("entries.src", source);
        const std::string command =
            "tic -x -o '" + folder.path().string() + "' '" + file + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "tic cannot compile entries here";
    }

    test_support::TemporaryDirectory folder;
    ScopedEnvironment terminfo{"TERMINFO", folder.path().c_str()};
};

TEST_F(CraftedEntries, ACursorAddressThatMovesNothingIsRefused) {
    compile(
        "tp-empty|cup empty,\n\tcup=,\n"
        "tp-padding|cup padding only,\n\tcup=$<5>,\n"
        "tp-silent|cup that prints nothing,\n\tcup=%p1%p2,\n");
    for (const char* name : {"tp-empty", "tp-padding", "tp-silent"}) {
        EXPECT_FALSE(loadTerminalCapabilities(name, true).usable) << name;
    }
}

TEST_F(CraftedEntries, ACursorAddressThatCannotBeFollowedFallsBackToAnsi) {
    compile(
        "tp-unknown|cup with a conditional,\n\tcup=\\E[%i%p1%d;%p2%?%t%;H,\n"
        "tp-overflow|cup whose sum leaves int,\n\tcup=\\E[%p1%{2147483647}%+%d;%p2%dH,\n");
    for (const char* name : {"tp-unknown", "tp-overflow"}) {
        const TerminalCapabilities caps = loadTerminalCapabilities(name, true);
        EXPECT_TRUE(caps.usable) << name;
        EXPECT_EQ(caps.cursorAddress, "\x1b[%i%p1%d;%p2%dH") << name;
    }
}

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
        std::string out = "x";
        EXPECT_TRUE(appendCursorAddress(out, c.cup, c.row, c.column)) << c.cup;
        EXPECT_EQ(out, std::string("x") + c.expected) << c.cup;
    }
    std::string out = "kept";
    EXPECT_FALSE(appendCursorAddress(out, "\x1b[%i%p1%d;%p2%?%t%;H", 1, 1));
    EXPECT_FALSE(appendCursorAddress(out, "\x1b[%p1%", 1, 1));
    EXPECT_EQ(out, "kept");
}

TEST(CursorAddress, ArithmeticThatLeavesIntFails) {
    std::string out = "kept";
    for (const char* cup : {"%p1%{2147483647}%+%d", "%{-2147483647}%p1%-%d",
                            "%{0}%{-2147483648}%-%d", "%{2147483648}%d", "%{-99999999999}%d"}) {
        EXPECT_FALSE(appendCursorAddress(out, cup, 3, 3)) << cup;
    }
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(appendCursorAddress(out, "%p1%{2147483645}%+%d", 3, 3));
    EXPECT_EQ(out, "kept2147483647");
}

}  // namespace
}  // namespace tomepeek
