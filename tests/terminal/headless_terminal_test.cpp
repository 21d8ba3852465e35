// SPDX-License-Identifier: MIT
#include "terminal/session/headless_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_text.h"
#include "console/screen.h"
#include "support/test_terminal.h"
#include "terminal/session/unique_fd.h"

namespace tomepeek {
namespace {

using namespace std::chrono_literals;

// Runs HeadlessTerminal on real descriptors: pipes for redirected streams, and a pseudo-terminal
// where window size or line-end translation matters. Keys are written to the input before the
// terminal is asked for them, and closing the write end makes the input end. Output is collected
// with drain() after the call that produced it, in the same thread, so it has to fit in the
// kernel's buffer. Where positions matter, the collected bytes are fed to a TestTerminal and its
// cells or cursor are checked.
struct Pipe {
    UniqueFd read, write;
    Pipe() {
        int fds[2];
        // Assertions that return from the function cannot be used in a constructor, so failure is
        // thrown and fails the test.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        read.reset(fds[0]);
        write.reset(fds[1]);
    }
};

// A hang is a failure, not a stuck test run.
class HeadlessRun : public ::testing::Test {
  protected:
    // SIGALRM by default ends the process. Each test gets its own ten seconds, as TearDown cancels
    // what is left.
    void SetUp() override { ::alarm(10); }
    void TearDown() override { ::alarm(0); }

    // The descriptors stay owned by the test's own objects, which are declared before the terminal
    // and so close after it is destroyed.
    std::unique_ptr<HeadlessTerminal> terminalOn(int input, int output) {
        return std::make_unique<HeadlessTerminal>(input, output, fallbackCapabilities(true));
    }
};

std::string drain(int fd) {
    std::string bytes;
    std::array<char, 4096> buffer;
    pollfd ready{fd, POLLIN, 0};
    // A zero timeout takes only what has already arrived, so an empty result means that nothing
    // was written.
    while (::poll(&ready, 1, 0) == 1) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // poll also reports a hang-up, where read returns 0; without this the loop would spin.
        if (got <= 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return bytes;
}

TEST_F(HeadlessRun, KeysComeFromInputAndItsEndActsAsEscForever) {
    Pipe input, output;
    const std::string script = "a\x1b[5~\x03";
    ASSERT_EQ(::write(input.write.get(), script.data(), script.size()),
              static_cast<ssize_t>(script.size()));
    // This was the only write end, so the reader meets end of file after the script's last byte.
    input.write.reset();
    auto terminal = terminalOn(input.read.get(), output.write.get());
    Screen screen;

    EXPECT_EQ(awaitKey(*terminal, screen), "a");
    EXPECT_EQ(awaitKey(*terminal, screen), extendedKey(scan::PAGE_UP));
    EXPECT_EQ(awaitKey(*terminal, screen), characterKey(3));
    // Asked more than once, because the end must keep giving Esc and not just the first time.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(awaitKey(*terminal, screen), characterKey(27));
    EXPECT_FALSE(terminal->standardInputIsConsole());
    EXPECT_FALSE(terminal->standardOutputIsConsole());
}

TEST_F(HeadlessRun, LoneEscStillPendingIsGivenOutAfterItsTimeoutWithoutInputEnding) {
    Pipe input, output;
    // The write end stays open, so the Esc below can only come from this byte and not from the end
    // of input.
    ASSERT_EQ(::write(input.write.get(), "\x1b", 1), 1);
    auto terminal = terminalOn(input.read.get(), output.write.get());
    Screen screen;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(awaitKey(*terminal, screen), characterKey(27));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(terminal->pollKey().empty());  // the pipe is still open: no invented Esc
}

TEST_F(HeadlessRun, KeysAreReadInTheLocalesCharacterSet) {
    // e with acute in Latin-1, then in UTF-8
    const std::string script = "\xE9\xC3\xA9";
    // In UTF-8, E9 announces two continuation bytes but C3 is none, so it becomes '?', and C3 A9
    // is then e with acute, 130 in the PC's set. With one byte a character, all three bytes are
    // keys.
    for (const bool utf8 : {false, true}) {
        Pipe input, output;
        ASSERT_EQ(::write(input.write.get(), script.data(), script.size()),
                  static_cast<ssize_t>(script.size()));
        input.write.reset();
        auto terminal = std::make_unique<HeadlessTerminal>(input.read.get(), output.write.get(),
                                                           fallbackCapabilities(utf8));
        Screen screen;
        std::vector<KeyText> keys;
        // The script holds no Esc, so the first one marks the end of input and stops the loop.
        for (KeyText key = awaitKey(*terminal, screen); key != characterKey(27);
             key = awaitKey(*terminal, screen)) {
            keys.push_back(key);
        }
        const std::vector<KeyText> expected =
            utf8 ? std::vector{characterKey('?'), characterKey(130)}
                 : std::vector{characterKey(0xE9), characterKey(0xC3), characterKey(0xA9)};
        EXPECT_EQ(keys, expected) << (utf8 ? "UTF-8" : "one byte a character");
    }
}

TEST_F(HeadlessRun, ClosedInputDoesNotBlock) {
    Pipe output;
    int closed = 0;
    {
        Pipe spare;
        // The number outlives its descriptor, which closes with this scope. output was opened
        // earlier, so its ends cannot have taken the number.
        closed = spare.read.get();
    }
    auto terminal = terminalOn(closed, output.write.get());
    Screen screen;
    EXPECT_EQ(awaitKey(*terminal, screen), characterKey(27));
}

TEST_F(HeadlessRun, FramesGoToOutputWithStartAndEndSequences) {
    Pipe input, output;
    auto terminal = terminalOn(input.read.get(), output.write.get());
    const TerminalCapabilities caps = fallbackCapabilities(true);
    Screen screen;
    screen.writeText("HELLO");
    terminal->present(screen);
    // Emptied after each call, so the next check sees only the bytes of its own call.
    const std::string first = drain(output.read.get());
    EXPECT_NE(first.find(caps.hideCursor), std::string::npos);
    EXPECT_NE(first.find("HELLO"), std::string::npos);
    EXPECT_FALSE(screen.anyRowChanged());

    terminal->present(screen);
    EXPECT_EQ(drain(output.read.get()).find("HELLO"), std::string::npos);  // nothing changed

    terminal->finish(screen);
    const std::string last = drain(output.read.get());
    EXPECT_NE(last.rfind(caps.showCursor), std::string::npos);
    terminal->present(screen);
    EXPECT_EQ(drain(output.read.get()), "");  // nothing after the end
}

// A terminal whose window may shrink without a signal reaching the program.
struct Pty {
    UniqueFd master, slave;
    Pty() {
        // Opened by name, not openpty: valgrind does not know the ioctl
        // that openpty uses.
        master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
            throw std::runtime_error("pty");
        }
        // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from becoming
        // the test's controlling terminal.
        slave.reset(::open(::ptsname(master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!slave) throw std::runtime_error("pty");
        termios modes{};
        ::tcgetattr(slave.get(), &modes);
        ::cfmakeraw(&modes);  // the bytes as sent, line ends untranslated
        ::tcsetattr(slave.get(), TCSANOW, &modes);
    }
    // The kernel signals a size change to the terminal's foreground group; this pty controls no
    // session, so the program gets no SIGWINCH and has to ask for the size.
    void resize(int rows, int columns) const {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master.get(), TIOCSWINSZ, &size);
    }
};

TEST_F(HeadlessRun, TheEndFollowsTheWindowsSizeAtTheEnd) {
    Pipe input;
    Pty pty;
    pty.resize(25, 80);
    auto terminal = terminalOn(input.read.get(), pty.slave.get());
    Screen screen;
    // Row 2 gets RECORD 1 and row 20 gets RECORD 19, so the last row of the smaller window is
    // occupied.
    for (int row = 2; row <= 20; ++row) {
        screen.moveCursor(row, 1);
        screen.writeText("RECORD " + std::to_string(row - 1));
    }
    // Row 24 no longer exists once the window has 20 rows.
    screen.moveCursor(24, 1);
    terminal->present(screen);
    drain(pty.master.get());

    // Row 20, where the cursor now goes, shows a record: the prompt needs a
    // row of its own below it, and the frame the new size.
    pty.resize(20, 60);
    terminal->finish(screen);
    const std::string last = drain(pty.master.get());
    const TerminalCapabilities caps = fallbackCapabilities(true);
    EXPECT_NE(last.find(caps.clearScreen), std::string::npos) << last;
    // The last line end is what moves the prompt below the frame. Feeding only the bytes before it
    // shows where the cursor stood: on the bottom row, where that line end scrolls.
    const std::size_t lineEnd = last.rfind(caps.resetAttributes + "\r\n");
    ASSERT_NE(lineEnd, std::string::npos) << last;
    test_support::TestTerminal shown(20, 60);
    shown.feed(std::string_view(last).substr(0, lineEnd));
    EXPECT_EQ(shown.cursorRow(), 20);
    EXPECT_EQ(shown.cursorColumn(), 1);
}

// Frames on a terminal that makes LF CR LF (a tty the program did not put
// in raw mode) still land where they belong.
TEST_F(HeadlessRun, MovesDownRightWhereLineFeedsReturn) {
    Pipe input;
    Pty pty;
    pty.resize(25, 80);
    termios modes{};
    ::tcgetattr(pty.slave.get(), &modes);
    // The tty now turns each LF into CR LF, so a bare LF used to move down from column 40 would
    // land in column 1.
    modes.c_oflag |= OPOST | ONLCR;
    ::tcsetattr(pty.slave.get(), TCSANOW, &modes);
    auto terminal = terminalOn(input.read.get(), pty.slave.get());
    Screen screen;
    for (int row = 2; row <= 6; ++row) {
        screen.moveCursor(row, 40);
        screen.writeText(std::string(1, static_cast<char>('A' + row)));
    }
    terminal->present(screen);
    test_support::TestTerminal shown(25, 80);
    shown.feed(drain(pty.master.get()));
    for (int row = 2; row <= 6; ++row) {
        EXPECT_EQ(shown.at(row, 40).character, static_cast<char32_t>('A' + row)) << row;
    }
}

// SIGPIPE would kill the test binary on the closed pipe: the run must end
// with the reason instead, and nothing more is written.
TEST_F(HeadlessRun, AScreenThatCannotBeWrittenEndsTheRunWithTheReason) {
    struct Case {
        const char* output;
        const char* reason;
    };
    for (const Case& c : {Case{"a pipe closed by its reader", "Broken pipe"},
                          Case{"/dev/full", "No space left on device"}}) {
        SCOPED_TRACE(c.output);
        Pipe input, pipe;
        // With no reader left, writes to the pipe fail with EPIPE; /dev/full fails them with
        // ENOSPC.
        pipe.read.reset();
        UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(full);
        const int output =
            std::string_view(c.output) == "/dev/full" ? full.get() : pipe.write.get();
        auto terminal = terminalOn(input.read.get(), output);
        Screen screen;
        screen.writeText("NOBODY READS THIS");
        try {
            terminal->present(screen);
            // Not fatal, so the rest of this case and the next one still run.
            ADD_FAILURE() << "the failed write went unnoticed";
        } catch (const TerminalUnusable& unusable) {
            EXPECT_NE(std::string(unusable.what()).find(c.reason), std::string::npos)
                << unusable.what();
        }
        // Changes the screen again, so finish() has something new it could try to write and must
        // still not throw.
        screen.writeText(" NOR THIS");
        EXPECT_NO_THROW(terminal->finish(screen));
    }
}

}  // namespace
}  // namespace tomepeek
