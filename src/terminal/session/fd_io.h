// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tomepeek {

enum class WriteResult { written, failed, abandoned };

// Writes all of `bytes`, through interrupted and partial writes; on a full
// non-blocking descriptor it sleeps until the descriptor takes more. Each
// time `wakeFd` becomes readable meanwhile, `woken()` is called: it must
// empty `wakeFd`, or the sleep would no longer sleep, and says whether to
// drop the rest.
WriteResult writeAll(int fd, std::string_view bytes, int wakeFd = -1,
                     const std::function<bool()>& woken = {});

// For the way out, async-signal-safe: writes what the non-blocking terminal
// `fd` takes now and waits for nothing. When it takes no more, the output
// still queued for it (a stale frame) is dropped and `essential` gets one
// more try, so a terminal that stopped reading never holds the process and,
// should it read again, still gets the bytes that give it back. SIGTTOU is
// blocked meanwhile: from the background under `stty tostop` the write goes
// out instead of stopping the process.
void writeOnTheWayOut(int fd, std::string_view bytes, std::string_view essential) noexcept;

enum class InputRead { data, nothing, ended };

// One read of what is there now, without waiting. `count` receives the bytes read.
InputRead readAvailable(int fd, std::span<std::uint8_t> buffer, std::size_t& count);

// Whether `fd` has input (or an end or error) within `timeout`; a negative
// timeout waits without limit. Wakes early, returning false, when `wakeFd`
// becomes readable or a signal interrupts.
struct WaitOutcome {
    bool input = false;
    bool woken = false;
};
WaitOutcome waitReadable(int fd, int wakeFd, std::chrono::milliseconds timeout);

}  // namespace tomepeek
