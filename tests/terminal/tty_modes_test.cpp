// SPDX-License-Identifier: MIT
#include "terminal/session/tty_modes.h"

#include <gtest/gtest.h>

namespace tomepeek {
namespace {

// Sets each flag the tests expect to be cleared, and VMIN and VTIME to values other than the
// expected ones, so a pass shows that rawModeOf changed them.
termios cookedModes() {
    termios modes{};
    modes.c_iflag = ICRNL | IXON | IXOFF | BRKINT | INLCR | ISTRIP | IUTF8;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_cflag = CS8 | CREAD;
    modes.c_lflag = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 5;
    modes.c_cc[VINTR] = 3;
    return modes;
}

TEST(RawModeOf, TurnsOffEverythingThatWouldEatOrTranslateKeys) {
    const termios raw = rawModeOf(cookedModes());
    const struct {
        const char* what;
        tcflag_t field;
        tcflag_t flag;
    } cleared[] = {
        {"echo", raw.c_lflag, ECHO},
        {"echo of line ends", raw.c_lflag, ECHONL},
        {"line editing", raw.c_lflag, ICANON},
        {"signal keys", raw.c_lflag, ISIG},
        {"Ctrl-V and friends", raw.c_lflag, IEXTEN},
        {"Ctrl-S/Ctrl-Q", raw.c_iflag, IXON},
        {"CR to LF", raw.c_iflag, ICRNL},
        {"LF to CR", raw.c_iflag, INLCR},
        {"stripping bit 8", raw.c_iflag, ISTRIP},
        {"break as interrupt", raw.c_iflag, BRKINT},
    };
    for (const auto& c : cleared) EXPECT_EQ(c.field & c.flag, 0u) << c.what;
    // With VMIN 1 and VTIME 0 a read waits for at least one byte and has no timeout.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
}

// A frame moves down with LF and must not get CR LF for it.
TEST(RawModeOf, SendsOutputAsWritten) {
    // Clearing OPOST is enough, as ONLCR has no effect without it.
    EXPECT_EQ(rawModeOf(cookedModes()).c_oflag & OPOST, 0u);
}

TEST(RawModeOf, LeavesLineAndUnrelatedSettingsAlone) {
    const termios cooked = cookedModes();
    const termios raw = rawModeOf(cooked);
    EXPECT_EQ(raw.c_cflag, cooked.c_cflag);
    // Without IUTF8 the kernel's line editing would erase single bytes of a character once cooked
    // mode is back.
    EXPECT_NE(raw.c_iflag & IUTF8, 0u);
    // The interrupt character is kept, though it does nothing while ISIG is off.
    EXPECT_EQ(raw.c_cc[VINTR], 3);
}

}  // namespace
}  // namespace tomepeek
