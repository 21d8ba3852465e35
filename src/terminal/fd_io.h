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
// non-blocking descriptor it sleeps until the descriptor takes more. When
// `wakeFd` becomes readable and `giveUp()` says so, the rest is dropped.
WriteResult writeAll(int fd, std::string_view bytes, int wakeFd = -1,
                     const std::function<bool()>& giveUp = {});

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
