// SPDX-License-Identifier: MIT
#pragma once

#include <termios.h>

#include <optional>

namespace tomepeek {

// Key-at-a-time input with no echo, no line editing, no flow control and no
// keys turned into signals: Ctrl-C, Ctrl-Z and Ctrl-\ reach the program as
// keys. Output goes out as written (no LF made CR LF), so that a frame can
// move the cursor straight down with LF.
termios rawModeOf(const termios& original);

// Whether what is written to fd has its LF turned into CR LF: a terminal
// with output processing on.
bool lineFeedReturns(int fd);

// The terminal's modes and the descriptor's status flags as found at start.
struct SavedModes {
    termios modes{};
    int statusFlags = 0;
};

std::optional<SavedModes> saveModes(int fd);
// Raw input, and a descriptor that never blocks. False when the terminal refused.
bool enterRawMode(int fd, const SavedModes& saved);
// Puts back exactly what saveModes found; usable also from the background.
void restoreModes(int fd, const SavedModes& saved) noexcept;

enum class Foreground {
    owned,        // this process's group is in the foreground now
    interrupted,  // a caught signal ended the wait (EINTR)
    notStopped,   // in the background, and SIGTTOU is ignored or blocked
    failed,       // errno tells why: EIO or ENOTTY for a terminal hung up or an orphaned group
};

// Whose the terminal is now: owned, in the background (notStopped), or failed.
Foreground foregroundOf(int fd);

// One wait for the foreground. From the background a tcdrain, which
// changes nothing, stops the process by SIGTTOU as a background job's
// first change of the terminal would, until a continue. Interrupted only
// when a caught signal does not restart calls.
Foreground awaitForegroundOnce(int fd);

// Returns once this process's group owns the terminal, through
// awaitForegroundOnce; with no handler in place yet, a termination signal
// meanwhile ends the process at once. When SIGTTOU does not stop it, going
// on would take the terminal from another job.
Foreground awaitForeground(int fd);

}  // namespace tomepeek
