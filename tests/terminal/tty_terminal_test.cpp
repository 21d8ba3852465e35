// SPDX-License-Identifier: MIT
#include "terminal/session/tty_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "support/pty_session.h"
#include "support/test_terminal.h"
#include "terminal/output/renderer.h"
#include "terminal/output/terminal_state.h"

namespace tomepeek {
namespace {

using test_support::PtySession;
using test_support::report;

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool isRaw(const termios& modes) {
    return (modes.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (modes.c_iflag & (IXON | ICRNL)) == 0;
}

// What main does: the terminal is let go before the process dies of the signal.
int untilTermination(int reportFd, const std::function<void(SessionTerminal&, Screen&)>& body) {
    auto terminal = SessionTerminal::open();
    Screen screen;
    screen.writeText("READY");
    try {
        terminal->present(screen);
        report(reportFd, "ready");
        body(*terminal, screen);
        terminal->finish(screen);
    } catch (const TerminationRequested& termination) {
        terminal.reset();
        dieOfSignal(termination.signal);
    }
    return 0;
}

void keysUntilQ(SessionTerminal& terminal, Screen& screen) {
    while (awaitKey(terminal, screen) != "q") {
    }
}

// The two-byte escapes of some terminfo entries' end strings (G0 to ASCII,
// keypad modes), which the test terminal does not read.
std::string withoutCharacterSetAndKeypadEscapes(std::string bytes) {
    for (const std::string_view escape : {"\x1b(B", "\x1b=", "\x1b>"}) {
        for (auto at = bytes.find(escape); at != std::string::npos; at = bytes.find(escape, at)) {
            bytes.erase(at, escape.size());
        }
    }
    return bytes;
}

const std::string hideCursor = fallbackCapabilities(true).hideCursor;
const std::string showCursor = fallbackCapabilities(true).showCursor;

TEST(TtyTerminal, ReadsKeysFromTheTerminalAndRestoresItsModesExactly) {
    PtySession session([](int reportFd) {
        // Redirected standard streams: the console is still the terminal.
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        auto terminal = SessionTerminal::open();
        Screen screen;
        screen.writeText("READY");
        terminal->present(screen);
        report(reportFd, std::string("console ") +
                             (terminal->standardInputIsConsole() ? "1" : "0") +
                             (terminal->standardOutputIsConsole() ? "1" : "0"));
        report(reportFd, "ready");
        std::string keys;
        for (int i = 0; i < 5; ++i)
            keys += "[" + test_support::hexBytes(awaitKey(*terminal, screen)) + "]";
        report(reportFd, "keys " + keys);
        terminal->finish(screen);
        return 0;
    });
    const termios before = session.initialModes();
    ASSERT_TRUE(session.awaitReport("ready"));
    EXPECT_TRUE(isRaw(session.modes()));
    EXPECT_NE(session.reports.find("console 00"), std::string::npos);
    EXPECT_TRUE(session.awaitOutput("READY"));

    // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, Enter stays CR, PgUp is decoded.
    session.type("x\x03\x1a\x1c\r");
    ASSERT_TRUE(session.awaitReport("\n"));
    ASSERT_TRUE(session.awaitReport("keys"));
    ASSERT_TRUE(session.awaitReport("]\n"));
    EXPECT_NE(session.reports.find("keys [78][03][1a][1c][0d]"), std::string::npos)
        << session.reports;
    EXPECT_EQ(session.awaitExit(), 0);
    EXPECT_TRUE(sameModes(session.modes(), before));
    EXPECT_GT(session.output.rfind(showCursor), session.output.rfind(hideCursor));
}

TEST(TtyTerminal, KnowsWhenStandardStreamsAreTheConsole) {
    PtySession session([](int reportFd) {
        auto terminal = SessionTerminal::open();
        report(reportFd, std::string("console ") +
                             (terminal->standardInputIsConsole() ? "1" : "0") +
                             (terminal->standardOutputIsConsole() ? "1" : "0"));
        return 0;
    });
    ASSERT_TRUE(session.awaitReport("console 11")) << session.reports;
    EXPECT_EQ(session.awaitExit(), 0);
}

TEST(TtyTerminal, TerminationSignalLeavesTheModesAsTheyWereAndKillsBySignal) {
    // Every asynchronous signal whose default action ends the process.
    for (const int signal :
         {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
          SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 7, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(signal));
        PtySession session([](int reportFd) { return untilTermination(reportFd, keysUntilQ); });
        const termios before = session.initialModes();
        ASSERT_TRUE(session.awaitReport("ready"));
        ::kill(session.worker(), signal);
        EXPECT_EQ(session.awaitExit(), 100 + signal);
        EXPECT_TRUE(sameModes(session.modes(), before));
        EXPECT_GT(session.output.rfind(showCursor), session.output.rfind(hideCursor));
    }
}

TEST(TtyTerminal, StopRestoresTheTerminalAndContinueRedrawsInRawMode) {
    PtySession session([](int reportFd) { return untilTermination(reportFd, keysUntilQ); });
    const termios before = session.initialModes();
    ASSERT_TRUE(session.awaitReport("ready"));
    ASSERT_TRUE(session.awaitOutput("READY"));

    ::kill(session.worker(), SIGTSTP);
    ASSERT_TRUE(session.awaitStopped());
    EXPECT_TRUE(sameModes(session.modes(), before));
    EXPECT_TRUE(session.awaitOutput(showCursor));

    session.output.clear();
    ::kill(session.worker(), SIGCONT);
    EXPECT_TRUE(session.awaitOutput("READY"));  // drawn in full again
    EXPECT_TRUE(isRaw(session.modes()));
    session.type("q");
    EXPECT_EQ(session.awaitExit(), 0);
    EXPECT_TRUE(sameModes(session.modes(), before));
}

// The shell's "Stopped" and its prompt go where they go after Esc: below
// the page, not over its records.
TEST(TtyTerminal, StopLeavesTheCursorWhereEscWould) {
    struct Case {
        bool textOnRow24;
        int row;  // where the shell starts writing
    };
    for (const Case c : {Case{false, 24}, Case{true, 25}}) {
        SCOPED_TRACE(c.textOnRow24 ? "row 24 shows text" : "row 24 is blank");
        PtySession session([c](int reportFd) {
            return untilTermination(reportFd, [c](SessionTerminal& terminal, Screen& screen) {
                if (c.textOnRow24) {
                    screen.moveCursor(24, 1);
                    screen.writeText("LAST ROW");
                }
                screen.moveCursor(3, 1);  // where the next record would go
                keysUntilQ(terminal, screen);
            });
        });
        ASSERT_TRUE(session.awaitReport("ready"));
        session.type(" ");  // the body's frame is drawn before the wait
        ::kill(session.worker(), SIGTSTP);
        ASSERT_TRUE(session.awaitStopped());
        ASSERT_TRUE(session.awaitOutput(showCursor));
        test_support::TestTerminal shown(25, 80);
        shown.feed(withoutCharacterSetAndKeypadEscapes(session.output));
        EXPECT_EQ(shown.cursorRow(), c.row);
        EXPECT_EQ(shown.cursorColumn(), 1);
        ::kill(session.worker(), SIGCONT);
        session.type("q");
        EXPECT_EQ(session.awaitExit(), 0);
    }
}

TEST(TtyTerminal, UncatchableStopThenContinueReentersRawModeAndRedraws) {
    PtySession session([](int reportFd) { return untilTermination(reportFd, keysUntilQ); });
    ASSERT_TRUE(session.awaitReport("ready"));
    ::kill(session.worker(), SIGSTOP);
    ASSERT_TRUE(session.awaitStopped());
    termios cooked = session.modes();  // as a shell leaves it for the next job
    cooked.c_lflag |= ECHO | ICANON;
    ASSERT_EQ(::tcsetattr(session.master(), TCSANOW, &cooked), 0);
    ASSERT_FALSE(isRaw(session.modes()));
    session.output.clear();
    ::kill(session.worker(), SIGCONT);
    EXPECT_TRUE(session.awaitOutput("READY"));
    EXPECT_TRUE(isRaw(session.modes()));
    session.type("q");
    EXPECT_EQ(session.awaitExit(), 0);
}

TEST(TtyTerminal, ResizeWhileWaitingRedrawsInFull) {
    PtySession session([](int reportFd) { return untilTermination(reportFd, keysUntilQ); });
    ASSERT_TRUE(session.awaitReport("ready"));
    ASSERT_TRUE(session.awaitOutput("READY"));
    session.output.clear();
    session.resize(30, 100);
    EXPECT_TRUE(session.awaitOutput("READY"));
    session.type("q");
    EXPECT_EQ(session.awaitExit(), 0);
}

TEST(TtyTerminal, CrashRestoresTheTerminalAndStillDiesOfTheCrash) {
    // A breakpoint or a refused system call comes back right after the
    // handler, like a fault: each must restore and die there.
    for (const int signal : {SIGSEGV, SIGTRAP, SIGSYS}) {
        SCOPED_TRACE(strsignal(signal));
        PtySession session([signal](int reportFd) {
            return untilTermination(reportFd,
                                    [signal](SessionTerminal&, Screen&) { ::raise(signal); });
        });
        const termios before = session.initialModes();
        EXPECT_EQ(session.awaitExit(), 100 + signal);
        EXPECT_TRUE(sameModes(session.modes(), before));
        EXPECT_GT(session.output.rfind(showCursor), session.output.rfind(hideCursor));
    }
}

TEST(TtyTerminal, DumbTerminalIsRefusedBeforeAnythingChanges) {
    PtySession session([](int reportFd) {
        ::setenv("TERM", "dumb", 1);
        try {
            SessionTerminal::open();
        } catch (const TerminalUnusable& unusable) {
            report(reportFd, unusable.what());
            return 0;
        }
        return 1;
    });
    const termios before = session.initialModes();
    EXPECT_EQ(session.awaitExit(), 0);
    EXPECT_NE(session.reports.find("TERM=dumb"), std::string::npos) << session.reports;
    EXPECT_EQ(session.output, "");
    EXPECT_TRUE(sameModes(session.modes(), before));
}

// The colour questions.

// TERM=xterm with nothing else to say what the terminal shows.
void stockXterm() {
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("COLORTERM");
    ::unsetenv("STY");
    ::unsetenv("TMUX");
}

constexpr std::string_view lastQuestion = "\x1b[c";
constexpr std::string_view greyInDirectColour = "48;2;170;170;170";

Screen statusLike() {
    Screen screen;
    screen.setAttribute(0x70);
    screen.writeText("READY");
    return screen;
}

TEST(TtyTerminal, AskedAfterTheFirstPageTheTerminalsAnswersSwitchTheFormOnce) {
    PtySession session([](int reportFd) {
        stockXterm();
        auto terminal = SessionTerminal::open();
        Screen screen = statusLike();
        terminal->present(screen);
        std::string keys;
        for (int i = 0; i < 3; ++i)
            keys += "[" + test_support::hexBytes(awaitKey(*terminal, screen)) + "]";
        report(reportFd, "keys " + keys);
        terminal->present(screen);
        report(reportFd, "drawn");
        terminal->finish(screen);
        return 0;
    });
    ASSERT_TRUE(session.awaitOutput(lastQuestion));
    const std::size_t asked = session.output.find("\x1bP");
    EXPECT_LT(session.output.find("READY"), asked);  // the first page comes first
    EXPECT_EQ(session.output.find(greyInDirectColour), std::string::npos);
    session.type("x\x1bP1$r0;48:2::1:2:3m\x1b\\y\x1b[?64;1c");
    session.type("z");
    ASSERT_TRUE(session.awaitReport("drawn"));
    EXPECT_NE(session.reports.find("keys [78][79][7a]"), std::string::npos) << session.reports;
    const std::size_t upgraded = session.output.find(greyInDirectColour);
    ASSERT_NE(upgraded, std::string::npos);
    EXPECT_NE(session.output.find("READY", upgraded), std::string::npos);  // painted again
    EXPECT_EQ(session.output.find("\x1b[2J", asked), std::string::npos);   // without a clear
    EXPECT_EQ(session.output.find(lastQuestion, asked + 1), session.output.rfind(lastQuestion));
    EXPECT_EQ(session.awaitExit(), 0);
}

// Nothing answers: the first page is what it was without the questions, and
// the end comes all the same.
TEST(TtyTerminal, ATerminalThatAnswersNothingKeepsItsFormAndItsFirstPage) {
    PtySession session([](int reportFd) {
        stockXterm();
        auto terminal = SessionTerminal::open();
        Screen screen = statusLike();
        terminal->present(screen);
        report(reportFd, "ready");
        while (awaitKey(*terminal, screen) != "q") {
        }
        terminal->finish(screen);
        return 0;
    });
    ASSERT_TRUE(session.awaitOutput(lastQuestion));
    TerminalEnvironment environment;
    environment.term = "xterm";
    const TerminalCapabilities caps = loadTerminalCapabilities(environment, true, {});
    TerminalState state;
    state.rows = SCREEN_ROWS;
    const Screen screen = statusLike();
    const std::string firstPage = startSequence(caps) + renderFrame(screen, state, caps);
    EXPECT_EQ(session.output.substr(0, firstPage.size()), firstPage);
    EXPECT_EQ(session.output.substr(firstPage.size()).find('\x1b'), 0U);
    session.type("q");
    EXPECT_EQ(session.awaitExit(), 0);
    EXPECT_EQ(session.output.find(greyInDirectColour), std::string::npos);
}

}  // namespace
}  // namespace tomepeek
