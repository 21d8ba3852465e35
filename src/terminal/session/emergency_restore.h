// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "terminal/session/tty_modes.h"

namespace tomepeek {

// What a crash handler needs to put the terminal back, prepared in advance
// so the handler neither allocates nor locks. Bytes beyond the prepared
// buffer's size are cut.
void armEmergencyRestore(int fd, const SavedModes& saved, std::string_view restoreBytes) noexcept;
void disarmEmergencyRestore() noexcept;
// Async-signal-safe: writes the prepared bytes and restores modes and flags, once.
void emergencyRestore() noexcept;

// Handlers for the synchronous deadly signals (SIGSEGV, SIGBUS, SIGABRT,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS), run on an alternate stack so a stack
// overflow still restores. Each puts the terminal back and lets the signal
// take its default course.
class CrashHandlers {
  public:
    CrashHandlers();
    ~CrashHandlers();
    CrashHandlers(const CrashHandlers&) = delete;
    CrashHandlers& operator=(const CrashHandlers&) = delete;
};

}  // namespace tomepeek
