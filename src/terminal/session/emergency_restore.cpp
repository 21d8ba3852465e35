// SPDX-License-Identifier: MIT
#include "terminal/session/emergency_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "terminal/session/fd_io.h"

namespace tomepeek {

namespace {

// Keeps one prepared way to give the terminal back and runs it when a deadly signal arrives.
// Arming copies the descriptor, modes and bytes into static storage; the crash handler claims that
// record through the atomic flag, writes the bytes, then restores the modes, and raises the signal
// again. While nothing is armed, a crash restores nothing.
struct Prepared {
    int fd = -1;
    SavedModes saved;
    std::array<char, 512> bytes{};
    std::size_t length = 0;
};

Prepared prepared;
std::atomic<bool> armed{false};
// A signal handler may use a lock-free atomic; one that took a lock could deadlock there.
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr std::array CRASH_SIGNALS{SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
std::array<struct sigaction, CRASH_SIGNALS.size()> previousActions{};

alignas(16) std::array<std::byte, std::size_t{64} * 1024> alternateStack;
stack_t previousStack{};

void onCrash(int signal) {
    emergencyRestore();
    // The handler was reset to the default on entry; raised again it takes
    // effect as soon as this handler returns.
    ::raise(signal);
}

}  // namespace

void armEmergencyRestore(int fd, const SavedModes& saved, std::string_view restoreBytes) noexcept {
    // Disarmed while the record changes, so a crash halfway through finds nothing to restore
    // rather than a mix of old and new.
    armed.store(false);
    prepared.fd = fd;
    prepared.saved = saved;
    prepared.length = std::min(restoreBytes.size(), prepared.bytes.size());
    std::copy_n(restoreBytes.begin(), prepared.length, prepared.bytes.begin());
    armed.store(true);
}

void disarmEmergencyRestore() noexcept {
    armed.store(false);
}

void emergencyRestore() noexcept {
    // The exchange lets one caller through per arming: a second crash signal during the restore
    // returns here.
    if (!armed.exchange(false)) return;
    const int savedErrno = errno;
    const std::string_view bytes(prepared.bytes.data(), prepared.length);
    writeOnTheWayOut(prepared.fd, bytes, bytes);
    restoreModes(prepared.fd, prepared.saved);
    errno = savedErrno;
}

CrashHandlers::CrashHandlers() {
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, &previousStack);
    for (std::size_t i = 0; i < CRASH_SIGNALS.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_ONSTACK | SA_RESETHAND);
        ::sigaction(CRASH_SIGNALS[i], &action, &previousActions[i]);
    }
}

CrashHandlers::~CrashHandlers() {
    // Old actions return before the old stack, so onCrash stays off a stack it was not set up for.
    for (std::size_t i = 0; i < CRASH_SIGNALS.size(); ++i) {
        ::sigaction(CRASH_SIGNALS[i], &previousActions[i], nullptr);
    }
    ::sigaltstack(&previousStack, nullptr);
}

}  // namespace tomepeek
