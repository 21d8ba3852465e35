// SPDX-License-Identifier: MIT
#include "terminal/session/tty_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tomepeek {

// Switches a terminal between the modes it was found in and raw ones, and tells whether this
// process's group has it. saveModes comes first: enterRawMode derives its settings from that
// snapshot, and restoreModes writes the same snapshot back. The waits for the foreground look
// once, let tcdrain block, then look again.
termios rawModeOf(const termios& original) {
    termios raw = original;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

bool lineFeedReturns(int fd) {
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) return false;
    // ONLCR counts only together with OPOST, which switches output processing as a whole.
    return (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
}

std::optional<SavedModes> saveModes(int fd) {
    SavedModes saved;
    if (::tcgetattr(fd, &saved.modes) != 0) return std::nullopt;
    saved.statusFlags = ::fcntl(fd, F_GETFL);
    if (saved.statusFlags < 0) return std::nullopt;
    return saved;
}

bool enterRawMode(int fd, const SavedModes& saved) {
    // Non-blocking first: a write must never block, modes refused or not.
    if (::fcntl(fd, F_SETFL, saved.statusFlags | O_NONBLOCK) != 0) return false;
    const termios raw = rawModeOf(saved.modes);
    int result = 0;
    do {
        result = ::tcsetattr(fd, TCSANOW, &raw);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void restoreModes(int fd, const SavedModes& saved) noexcept {
    // A background process changing terminal modes is stopped by SIGTTOU
    // unless it blocks the signal; a restore on the way out must not stop.
    sigset_t ttou, previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    while (::tcsetattr(fd, TCSANOW, &saved.modes) != 0 && errno == EINTR) {
    }
    ::fcntl(fd, F_SETFL, saved.statusFlags);
    // Last, so SIGTTOU stays blocked through the mode change; a caller that had blocked it keeps
    // it blocked.
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

Foreground foregroundOf(int fd) {
    const pid_t foreground = ::tcgetpgrp(fd);
    if (foreground < 0) return Foreground::failed;
    return foreground == ::getpgrp() ? Foreground::owned : Foreground::notStopped;
}

Foreground awaitForegroundOnce(int fd) {
    const Foreground now = foregroundOf(fd);
    if (now != Foreground::notStopped) return now;
    // Reached only from the background. Success means either that a continue ended the stop or
    // that SIGTTOU never stopped the process; the second look tells which.
    if (::tcdrain(fd) != 0) return errno == EINTR ? Foreground::interrupted : Foreground::failed;
    return foregroundOf(fd);
}

Foreground awaitForeground(int fd) {
    // An interrupted wait starts over, so callers never get that result.
    Foreground now = awaitForegroundOnce(fd);
    while (now == Foreground::interrupted) now = awaitForegroundOnce(fd);
    return now;
}

}  // namespace tomepeek
