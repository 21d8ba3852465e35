// SPDX-License-Identifier: MIT
#include "terminal/session/session_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <utility>

#include "terminal/keys/entry_keys.h"
#include "terminal/session/fd_io.h"
#include "terminal/session/headless_terminal.h"
#include "terminal/session/tty_terminal.h"
#include "terminal/session/unique_fd.h"
#include "terminal/session/user_locale.h"

namespace tomepeek {

std::unique_ptr<SessionTerminal> SessionTerminal::open() {
    const bool utf8 = userLocaleIsUtf8();
    const TerminalEnvironment environment = TerminalEnvironment::ofProcess();
    TerminalCapabilities capabilities =
        loadTerminalCapabilities(environment, utf8, entryKeyReading());
    UniqueFd device(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!device) {
        // Frames on standard output go to a file or a pipe, not to TERM's terminal.
        if (!capabilities.usable) capabilities = fallbackCapabilities(utf8);
        // There a file-size limit (`ulimit -f`) shows as a write's EFBIG,
        // reported as the unwritable output it is, not as a silent death; so
        // also for the report on stderr after the terminal's end. With a
        // terminal the relay keeps SIGXFSZ, to restore it before dying of one.
        ignoreSignal(SIGXFSZ);
        return std::make_unique<HeadlessTerminal>(STDIN_FILENO, STDOUT_FILENO,
                                                  std::move(capabilities));
    }
    ColourProbe colourProbe = ColourProbe::plan(environment, capabilities);
    return TtyTerminal::open(std::move(device), std::move(capabilities), colourProbe);
}

void SessionTerminal::writeStandardOutput(std::string_view bytes) {
    // Once a write has not gone through, later text is dropped and the caller is not told.
    if (stdoutEnded_) return;
    if (writeAll(STDOUT_FILENO, bytes) != WriteResult::written) stdoutEnded_ = true;
}

}  // namespace tomepeek
