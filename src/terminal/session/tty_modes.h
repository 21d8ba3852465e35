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

// Whether this process's group is the terminal's foreground group.
bool ownsTerminal(int fd);

enum class Foreground {
    owned,       // this process's group is in the foreground now
    notStopped,  // in the background, and SIGTTOU is ignored or blocked
    failed,      // errno tells why (EIO for an orphaned process group)
};
// Returns once this process's group owns the terminal. Until then a tcdrain,
// which changes nothing, stops the process by SIGTTOU as a background job's
// first change of the terminal would; with no handler in place yet, a
// termination signal meanwhile ends it at once. When SIGTTOU does not stop
// it, going on would take the terminal from another job.
Foreground awaitForeground(int fd);

}  // namespace tomepeek
