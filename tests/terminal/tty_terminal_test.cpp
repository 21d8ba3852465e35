// SPDX-License-Identifier: MIT
#include "terminal/session/tty_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "support/pty_session.h"
#include "support/test_terminal.h"
#include "terminal/output/renderer.h"
#include "terminal/output/terminal_state.h"

namespace tomepeek {
namespace {

using test_support::PtySession;
using test_support::report;

// Runs SessionTerminal in a worker on a pseudo-terminal and checks, from the other end, the modes,
// the bytes written and the way the worker ends. The lambda given to PtySession is the worker's
// side; it talks back through reportFd, while the test types, resizes and sends signals. The two
// sides run at the same time, so a test waits for a report or for output before it acts on the
// worker. Modes saved at the start are compared with those found after an exit or a stop. The
// later tests play a terminal that answers, or ignores, questions about colour.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// One flag left on is enough to fail: echo, line input, signal keys, flow control or CR turned
// into NL. Other flags are not looked at, so this is not a test for one exact set of modes.
bool isRaw(const termios& modes) {
    return (modes.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (modes.c_iflag & (IXON | ICRNL)) == 0;
}

// What main does: the terminal is let go before the process dies of the signal.
int untilTermination(int reportFd, const std::function<void(SessionTerminal&, Screen&)>& body) {
    // Opened outside the try so that the handler can still reach it and let it go. A termination
    // thrown by open() itself would not be caught here.
    auto terminal = SessionTerminal::open();
    Screen screen;
    screen.writeText("READY");
    try {
        // The page comes before the report, so a test that has seen "ready" knows that present()
        // has returned and that the worker is inside the try.
        terminal->present(screen);
        report(reportFd, "ready");
        body(*terminal, screen);
        terminal->finish(screen);
    } catch (const TerminationRequested& termination) {
        // Death by a signal runs no destructors, so the terminal must be given back here, before
        // dieOfSignal.
        terminal.reset();
        dieOfSignal(termination.signal);
    }
    // A normal quit ends with 0, while the tests expect 100 plus the number for death by a signal,
    // so the two can't be confused.
    return 0;
}

// Other keys are read and dropped. A termination leaves the loop as an exception, which
// untilTermination catches.
void keysUntilQ(SessionTerminal& terminal, Screen& screen) {
    while (awaitKey(terminal, screen) != "q") {
    }
}

// The two-byte escapes of some terminfo entries' end strings (G0 to ASCII,
// keypad modes), which the test terminal does not read.
std::string withoutCharacterSetAndKeypadEscapes(std::string bytes) {
    for (const std::string_view escape : {"\x1b(B", "\x1b=", "\x1b>"}) {
        // The search goes on from the same position because erase moves the following bytes there.
        // With two "\x1b(B" in a row at 0, the second is at 0 once the first is gone; starting one
        // further on would miss it.
        for (auto at = bytes.find(escape); at != std::string::npos; at = bytes.find(escape, at)) {
            bytes.erase(at, escape.size());
        }
    }
    return bytes;
}

// The tests compare the last place of each string in the output: a show after the last hide means
// that the cursor was left visible.
const std::string HIDE_CURSOR = fallbackCapabilities(true).hideCursor;
const std::string SHOW_CURSOR = fallbackCapabilities(true).showCursor;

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
        // Sent before "ready", so the test can look for it without another wait once "ready" has
        // come.
        report(reportFd, std::string("console ") +
                             (terminal->standardInputIsConsole() ? "1" : "0") +
                             (terminal->standardOutputIsConsole() ? "1" : "0"));
        report(reportFd, "ready");
        std::string keys;
        // One round for each of the five bytes typed below. The brackets show where each key ends,
        // so two bytes taken as one key would read [7803] and not [78][03].
        for (int i = 0; i < 5; ++i)
            keys += "[" + test_support::hexBytes(awaitKey(*terminal, screen)) + "]";
        report(reportFd, "keys " + keys);
        terminal->finish(screen);
        return 0;
    });
    // The reference for the comparison after the exit, when the worker has had its chance to
    // change the modes and put them back.
    const termios before = session.initialModes();
    ASSERT_TRUE(session.awaitReport("ready"));
    EXPECT_TRUE(isRaw(session.modes()));
    EXPECT_NE(session.reports.find("console 00"), std::string::npos);
    EXPECT_TRUE(session.awaitOutput("READY"));

    // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, Enter stays CR, PgUp is decoded.
    session.type("x\x03\x1a\x1c\r");
    ASSERT_TRUE(session.awaitReport("\n"));
    ASSERT_TRUE(session.awaitReport("keys"));
    // Finding "keys" does not mean that the whole line has arrived; the closing bracket with the
    // newline does, and only then is the list compared.
    ASSERT_TRUE(session.awaitReport("]\n"));
    EXPECT_NE(session.reports.find("keys [78][03][1a][1c][0d]"), std::string::npos)
        << session.reports;
    EXPECT_EQ(session.awaitExit(), 0);
    EXPECT_TRUE(sameModes(session.modes(), before));
    EXPECT_GT(session.output.rfind(SHOW_CURSOR), session.output.rfind(HIDE_CURSOR));
}

// The counterpart of the redirected case above: the standard streams stay as the session set them
// up, so both digits must be 1. No page is presented.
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
        // No key is typed in this test, so the signal is the only thing that can end the worker's
        // loop.
        PtySession session([](int reportFd) { return untilTermination(reportFd, keysUntilQ); });
        const termios before = session.initialModes();
        // Before "ready" the worker may still be outside the try in untilTermination, where the
        // signal would not take the path under test.
        ASSERT_TRUE(session.awaitReport("ready"));
        ::kill(session.worker(), signal);
        // SIGTERM, which is 15, must give 115. A worker that caught the signal and then returned
        // normally would give 0 and fail here.
        EXPECT_EQ(session.awaitExit(), 100 + signal);
        EXPECT_TRUE(sameModes(session.modes(), before));
        EXPECT_GT(session.output.rfind(SHOW_CURSOR), session.output.rfind(HIDE_CURSOR));
    }
}

TEST(TtyTerminal, StopRestoresTheTerminalAndContinueRedrawsInRawMode) {
    PtySession session([](int reportFd) { return untilTermination(reportFd, keysUntilQ); });
    const termios before = session.initialModes();
    ASSERT_TRUE(session.awaitReport("ready"));
    // The first page must have been read before the output is cleared below, or its late bytes
    // could pass for the redraw.
    ASSERT_TRUE(session.awaitOutput("READY"));

    ::kill(session.worker(), SIGTSTP);
    ASSERT_TRUE(session.awaitStopped());
    // Checked while the worker is stopped, which is when a shell would be using the terminal.
    EXPECT_TRUE(sameModes(session.modes(), before));
    EXPECT_TRUE(session.awaitOutput(SHOW_CURSOR));

    // Emptied so that the next "READY" can only come from drawing after the continue.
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
    // With row 24 blank the shell may write there; with text on it, the cursor has to go one row
    // lower, to 25.
    for (const Case c : {Case{false, 24}, Case{true, 25}}) {
        SCOPED_TRACE(c.textOnRow24 ? "row 24 shows text" : "row 24 is blank");
        PtySession session([c](int reportFd) {
            return untilTermination(reportFd, [c](SessionTerminal& terminal, Screen& screen) {
                if (c.textOnRow24) {
                    screen.moveCursor(24, 1);
                    screen.writeText("LAST ROW");
                }
                // Both cases leave the screen's own cursor at row 3, so a stop that merely kept
                // that position would fail for either expected row.
                screen.moveCursor(3, 1);  // where the next record would go
                keysUntilQ(terminal, screen);
            });
        });
        ASSERT_TRUE(session.awaitReport("ready"));
        session.type(" ");  // the body's frame is drawn before the wait
        ::kill(session.worker(), SIGTSTP);
        ASSERT_TRUE(session.awaitStopped());
        ASSERT_TRUE(session.awaitOutput(SHOW_CURSOR));
        // Replaying the output gives the cursor's real place, whichever movement sequences were
        // used to get there. It has 25 rows so that the row below the page exists.
        test_support::TestTerminal shown(25, 80);
        shown.feed(withoutCharacterSetAndKeypadEscapes(session.output));
        EXPECT_EQ(shown.cursorRow(), c.row);
        EXPECT_EQ(shown.cursorColumn(), 1);
        ::kill(session.worker(), SIGCONT);
        session.type("q");
        EXPECT_EQ(session.awaitExit(), 0);
    }
}

// SIGSTOP can't be caught, so the worker has no chance to restore anything before it stops. It can
// only notice afterwards that it was continued.
TEST(TtyTerminal, UncatchableStopThenContinueReentersRawModeAndRedraws) {
    PtySession session([](int reportFd) { return untilTermination(reportFd, keysUntilQ); });
    ASSERT_TRUE(session.awaitReport("ready"));
    ::kill(session.worker(), SIGSTOP);
    ASSERT_TRUE(session.awaitStopped());
    termios cooked = session.modes();  // as a shell leaves it for the next job
    // These two flags are enough for isRaw to say no. The rest stays as the worker had it.
    cooked.c_lflag |= ECHO | ICANON;
    ASSERT_EQ(::tcsetattr(session.master(), TCSANOW, &cooked), 0);
    // Makes sure the change took effect; otherwise the raw modes found after the continue might
    // simply be the old ones.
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
    // No key is typed between here and the next "READY", so the redraw has to come from the resize
    // alone.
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
        // There is no wait for "ready" and no kill from outside: the worker raises the signal
        // itself, inside the body.
        PtySession session([signal](int reportFd) {
            return untilTermination(reportFd,
                                    [signal](SessionTerminal&, Screen&) { ::raise(signal); });
        });
        const termios before = session.initialModes();
        // If the handler returned and the worker carried on, the body would end, finish() would
        // run and the exit would be 0, not 111 as for SIGSEGV, which is 11.
        EXPECT_EQ(session.awaitExit(), 100 + signal);
        EXPECT_TRUE(sameModes(session.modes(), before));
        EXPECT_GT(session.output.rfind(SHOW_CURSOR), session.output.rfind(HIDE_CURSOR));
    }
}

TEST(TtyTerminal, DumbTerminalIsRefusedBeforeAnythingChanges) {
    PtySession session([](int reportFd) {
        ::setenv("TERM", "dumb", 1);
        try {
            SessionTerminal::open();
        } catch (const TerminalUnusable& unusable) {
            // The message goes back as a report so that the test can check that it names the TERM
            // value that was refused.
            report(reportFd, unusable.what());
            return 0;
        }
        // Reached only if open() accepted the terminal, so the exit code tells a refusal from a
        // success.
        return 1;
    });
    const termios before = session.initialModes();
    EXPECT_EQ(session.awaitExit(), 0);
    EXPECT_NE(session.reports.find("TERM=dumb"), std::string::npos) << session.reports;
    // Not one byte may be written, so the refusal has to come before any start sequence.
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

constexpr std::string_view LAST_QUESTION = "\x1b[c";
// The background parameters for attribute 0x70 in direct colour. Finding them in the output is how
// the tests know that the form was switched.
constexpr std::string_view GREY_IN_DIRECT_COLOUR = "48;2;170;170;170";

Screen statusLike() {
    Screen screen;
    // The grey background is what makes the colour form visible in the output. It must be set
    // before the text that is to carry it.
    screen.setAttribute(0x70);
    screen.writeText("READY");
    return screen;
}

// A child's terminal as the colour tests begin: the stock xterm with the
// first page drawn, and with it the first question.
struct DrawnTerminal {
    // Kept together with the screen that was presented, because the worker hands the same screen
    // to awaitKey and finish.
    std::unique_ptr<SessionTerminal> terminal;
    Screen screen;
};

// The environment is set first because open() looks at TERM, as the test with the dumb terminal
// shows.
DrawnTerminal drawnOnStockXterm() {
    stockXterm();
    DrawnTerminal drawn{SessionTerminal::open(), statusLike()};
    drawn.terminal->present(drawn.screen);
    return drawn;
}

// DECRQSS for the current rendition, a control string. Tests look for it, or for its opening
// "\x1bP", to see whether the second round of questions was sent.
constexpr std::string_view COLOUR_QUESTIONS = "\x1bP$qm\x1b\\";
constexpr std::string_view ATTRIBUTES_REPLY = "\x1b[?64;1c";

TEST(TtyTerminal, AskedAfterTheFirstPageTheTerminalsAnswersSwitchTheFormOnce) {
    PtySession session([](int reportFd) {
        auto [terminal, screen] = drawnOnStockXterm();
        std::string keys;
        // Three keys are typed, x, y and z, with answers among them. An answer taken for a key
        // would use up a round and change the list.
        for (int i = 0; i < 3; ++i)
            keys += "[" + test_support::hexBytes(awaitKey(*terminal, screen)) + "]";
        report(reportFd, "keys " + keys);
        // Drawn once more before "drawn" is reported, so the new form is in place whichever moment
        // the switch happened.
        terminal->present(screen);
        report(reportFd, "drawn");
        terminal->finish(screen);
        return 0;
    });
    ASSERT_TRUE(session.awaitOutput(LAST_QUESTION));
    EXPECT_LT(session.output.find("READY"), session.output.find(LAST_QUESTION));
    // DA1 alone, and the control strings only once it has been answered.
    EXPECT_EQ(session.output.find("\x1bP"), std::string::npos);
    // The key and the answer are sent together: the x must reach the worker and the rest must not.
    session.type("x" + std::string(ATTRIBUTES_REPLY));
    ASSERT_TRUE(session.awaitOutput(COLOUR_QUESTIONS));
    const std::size_t asked = session.output.find("\x1bP");
    // The answer to DA1 alone must not change the colours; it only opens the way for the control
    // strings.
    EXPECT_EQ(session.output.find(GREY_IN_DIRECT_COLOUR), std::string::npos);
    // The y stands between the two answers, so input right after a control string's end must still
    // count as a key.
    session.type("\x1bP1$r0;48:2::1:2:3m\x1b\\y" + std::string(ATTRIBUTES_REPLY));
    session.type("z");
    ASSERT_TRUE(session.awaitReport("drawn"));
    EXPECT_NE(session.reports.find("keys [78][79][7a]"), std::string::npos) << session.reports;
    const std::size_t upgraded = session.output.find(GREY_IN_DIRECT_COLOUR);
    ASSERT_NE(upgraded, std::string::npos);
    EXPECT_NE(session.output.find("READY", upgraded), std::string::npos);  // painted again
    EXPECT_EQ(session.output.find("\x1b[2J", asked), std::string::npos);   // without a clear
    // The first and the last DA1 from this point on are the same one, so it was sent exactly once
    // after the control strings began. With none, find would give npos while rfind gave the
    // earlier question, and the check would fail.
    EXPECT_EQ(session.output.find(LAST_QUESTION, asked), session.output.rfind(LAST_QUESTION));
    EXPECT_EQ(session.awaitExit(), 0);
}

// A terminal that answers nothing is asked DA1 alone: nothing it could show
// as text. The first page is what it was without the question, and an end
// long after the question waits for nothing.
TEST(TtyTerminal, ATerminalThatAnswersNothingIsAskedNothingMoreAndEndsAtOnce) {
    PtySession session([](int reportFd) {
        auto [terminal, screen] = drawnOnStockXterm();
        report(reportFd, "ready");
        while (awaitKey(*terminal, screen) != "q") {
        }
        // Timed inside the worker, around finish() alone, so delays in the session or in the
        // reports don't count.
        const auto start = std::chrono::steady_clock::now();
        terminal->finish(screen);
        const auto took = std::chrono::steady_clock::now() - start;
        report(reportFd,
               "finish " +
                   std::to_string(std::chrono::ceil<std::chrono::milliseconds>(took).count()) +
                   " ms");
        return 0;
    });
    ASSERT_TRUE(session.awaitOutput(LAST_QUESTION));
    TerminalEnvironment environment;
    environment.term = "xterm";
    const TerminalCapabilities caps = loadTerminalCapabilities(environment, true, {});
    TerminalState state;
    state.rows = SCREEN_ROWS;
    const Screen screen = statusLike();
    // The expected bytes are built with the same renderer from a fresh state, so the comparison
    // holds whatever the capabilities loaded for xterm.
    const std::string firstPage = startSequence(caps) + renderFrame(screen, state, caps);
    EXPECT_EQ(session.output.substr(0, firstPage.size()), firstPage);
    // Whatever follows the page must be the question and nothing else.
    EXPECT_EQ(session.output.substr(firstPage.size()), LAST_QUESTION);
    ::usleep(250'000);  // longer than any wait for an answer
    session.type(" ");
    session.type("q");
    ASSERT_TRUE(session.awaitReport(" ms\n"));
    EXPECT_EQ(session.awaitExit(), 0);
    EXPECT_EQ(session.output.find("\x1bP"), std::string::npos);
    EXPECT_EQ(session.output.find(GREY_IN_DIRECT_COLOUR), std::string::npos);
    const std::size_t at = session.reports.find("finish ");
    ASSERT_NE(at, std::string::npos);
    // Skipping the 7 characters of "finish " leaves the number, and stoi stops at the space:
    // "finish 3 ms" gives 3. The worker rounds up, so a part of a millisecond counts as a whole
    // one.
    EXPECT_LT(std::stoi(session.reports.substr(at + 7)), 75) << session.reports;
}

// However the answers come, in pieces over a slow link, in 8-bit form or
// cancelled, none of them is a key: only the "q" typed after them is.
TEST(TtyTerminal, AnswersInPiecesInEightBitFormOrCancelledNeverBecomeKeys) {
    using std::chrono::milliseconds;
    struct Piece {
        std::string bytes;
        // The pause before these bytes are sent, not after them.
        milliseconds before;
    };
    struct Case {
        const char* what;
        std::vector<Piece> toAttributes;  // the answer to DA1 alone
        std::vector<Piece> toColours;     // the answers to the colour questions
        // Whether the answers are good enough for direct colour; some cases must be swallowed
        // without switching anything.
        bool upgraded;
    };
    const std::string rendition = "\x1bP1$r0;48:2::1:2:3m\x1b\\";
    const std::string attributes(ATTRIBUTES_REPLY);
    const auto byteByByte = [](std::string_view bytes) {
        std::vector<Piece> pieces;
        // Each byte has its own pause, so the 8 bytes of the DA1 answer take at least 360 ms. A
        // limit on the whole answer, and not on the gap between bytes, could cut it short.
        for (const char byte : bytes) pieces.push_back({{byte}, milliseconds{45}});
        return pieces;
    };
    // The cuts fall where a parser is easily misled: after a lone ESC, which could be the Esc key,
    // after "\x1b[", and in the middle of a parameter. In 8-bit form 0x90, 0x9b and 0x9c stand for
    // ESC P, ESC [ and ESC \. CAN and SUB abort a control string, so what came before them is no
    // answer. The literal after "\x90" is split because the 1 would otherwise be read as part of
    // the hex escape.
    const std::vector<Case> cases{
        {"DECRQSS in two reads 70 ms apart",
         {{attributes, milliseconds{0}}},
         {{"\x1bP1$r0;48", milliseconds{0}}, {":2::1:2:3m\x1b\\" + attributes, milliseconds{70}}},
         true},
        {"XTGETTCAP in two reads 70 ms apart, the ESC alone",
         {{attributes, milliseconds{0}}},
         {{"\x1b", milliseconds{0}}, {"P1+r524742\x1b\\" + attributes, milliseconds{70}}},
         true},
        {"DA1 in two reads 70 ms apart",
         {{"\x1b[?6", milliseconds{0}}, {"4;1c", milliseconds{70}}},
         {{rendition + "\x1b[", milliseconds{0}}, {"?64;1c", milliseconds{70}}},
         true},
        {"a byte every 45 ms", byteByByte(attributes), byteByByte(rendition + attributes), true},
        {"a long answer in two reads",
         {{attributes, milliseconds{0}}},
         {{"\x1bP1+r" + std::string(100, '5'), milliseconds{0}},
          {std::string(100, '5') + "\x1b\\" + attributes, milliseconds{70}}},
         false},
        {"8-bit forms",
         {{"\x9b?64;1c", milliseconds{0}}},
         {{"\x90"
           "1$r0;48:2::1:2:3m\x9c\x9b?64;1c",
           milliseconds{0}}},
         true},
        {"cancelled by CAN and SUB",
         {{attributes, milliseconds{0}}},
         {{"\x1bP1$r0;48:2::1:2:3m\x18\x1bP1+r524742\x1a" + attributes, milliseconds{0}}},
         false},
        {"8-bit, cancelled",
         {{attributes, milliseconds{0}}},
         {{"\x90"
           "1$r0;48:2::1:2:3m\x18" +
               attributes,
           milliseconds{0}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession session([](int reportFd) {
            auto [terminal, screen] = drawnOnStockXterm();
            std::string keys;
            for (KeyText key = awaitKey(*terminal, screen); key != "q";
                 key = awaitKey(*terminal, screen)) {
                keys += "[" + test_support::hexBytes(key) + "]";
            }
            // The full stop ends the list, so "keys ." can only match when no key came before the
            // q. A stray ESC would give "keys [1b]." instead.
            report(reportFd, "keys " + keys + ".");
            terminal->finish(screen);
            return 0;
        });
        const auto send = [&session](const std::vector<Piece>& pieces) {
            for (const Piece& piece : pieces) {
                ::usleep(static_cast<useconds_t>(piece.before.count() * 1000));
                session.type(piece.bytes);
            }
        };
        ASSERT_TRUE(session.awaitOutput(LAST_QUESTION));
        send(c.toAttributes);
        // The second set of answers must wait for the questions, which are sent only once DA1 has
        // been answered.
        ASSERT_TRUE(session.awaitOutput(COLOUR_QUESTIONS));
        send(c.toColours);
        ::usleep(100'000);
        session.type("q");
        ASSERT_TRUE(session.awaitReport("."));
        EXPECT_NE(session.reports.find("keys ."), std::string::npos) << session.reports;
        EXPECT_EQ(session.awaitExit(), 0);
        // Checked in both directions: a usable answer must switch the form, and a cancelled or
        // unsuitable one must not.
        EXPECT_EQ(session.output.find(GREY_IN_DIRECT_COLOUR) != std::string::npos, c.upgraded);
    }
}

// The end waits for an answer that may still come; a termination then is
// acted on as at any other moment.
TEST(TtyTerminal, TerminationWhileTheEndWaitsForAnAnswerRestoresAndKillsBySignal) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        PtySession session([](int reportFd) {
            stockXterm();
            // The empty body sends the worker straight into finish() with its question unanswered.
            // That call is inside the try, so a termination during the wait is still caught there.
            return untilTermination(reportFd, [](SessionTerminal&, Screen&) {});
        });
        const termios before = session.initialModes();
        ASSERT_TRUE(session.awaitReport("ready"));
        ASSERT_TRUE(session.awaitOutput(SHOW_CURSOR));  // the end's frame: the wait begins
        ::usleep(70'000);  // within the wait, which runs until 150 ms after the question
        ::kill(session.worker(), signal);
        EXPECT_EQ(session.awaitExit(), 100 + signal);
        EXPECT_TRUE(sameModes(session.modes(), before));
    }
}

}  // namespace
}  // namespace tomepeek
