// SPDX-License-Identifier: MIT
#include "terminal/session/signal_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tomepeek {

namespace {

std::atomic<int> terminationSignal{0};
std::atomic<bool> stopRequested{false};
std::atomic<bool> resumed{false};
std::atomic<bool> resized{false};
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr std::array JOB_SIGNALS{SIGTSTP, SIGCONT, SIGWINCH};
// The synchronous ones (SIGSEGV, SIGTRAP ...) are the crash handlers' job: a
// handler that only takes note would return straight into the fault.
constexpr std::array FIXED_TERMINATION_SIGNALS{SIGTERM, SIGHUP,  SIGINT,    SIGQUIT,  SIGUSR1,
                                               SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                                               SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};

std::vector<int> terminationSignals() {
    std::vector<int> signals(FIXED_TERMINATION_SIGNALS.begin(), FIXED_TERMINATION_SIGNALS.end());
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

std::array<struct sigaction, NSIG> previousActions{};
std::bitset<NSIG> installed;
// The handlers and flags above are the process's: a second relay would
// take them from the first.
std::atomic<bool> relayExists{false};

void onSignal(int signal) {
    const int savedErrno = errno;
    switch (signal) {
        case SIGTSTP:
            stopRequested.store(true);
            break;
        case SIGCONT:
            // As the kernel does with a pending stop: a continue that comes
            // before the stop was acted on cancels it, or nothing would
            // ever wake the process again.
            stopRequested.store(false);
            resumed.store(true);
            break;
        case SIGWINCH:
            resized.store(true);
            break;
        default: {
            int none = 0;
            terminationSignal.compare_exchange_strong(none, signal);
        }
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeFd.load(), &byte, 1);
    errno = savedErrno;
}

bool atDefault(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
}

struct sigaction relayAction(int flags) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    return action;
}

// A signal the system keeps for itself (a debugger or valgrind may hold a
// real-time one) keeps its disposition.
void install(int signal) {
    const struct sigaction action = relayAction(SA_RESTART);
    const auto index = static_cast<std::size_t>(signal);
    if (::sigaction(signal, &action, &previousActions[index]) == 0) installed.set(index);
}

void reinstallAll(int flags) {
    const struct sigaction action = relayAction(flags);
    for (std::size_t signal = 0; signal < installed.size(); ++signal) {
        if (installed.test(signal)) ::sigaction(static_cast<int>(signal), &action, nullptr);
    }
}

}  // namespace

SignalRelay::SignalRelay() {
    if (relayExists.exchange(true)) throw std::logic_error("a second signal relay in one process");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int failure = errno;
        relayExists.store(false);
        throw std::system_error(failure, std::system_category(), "pipe2");
    }
    wakeRead_.reset(fds[0]);
    wakeWrite_.reset(fds[1]);
    terminationSignal.store(0);
    stopRequested.store(false);
    resumed.store(false);
    resized.store(false);
    wakeFd.store(wakeWrite_.get());
    for (const int signal : JOB_SIGNALS) install(signal);
    // Left ignored by the parent, it would not have ended the process;
    // handled already (a profiler's SIGPROF), it is not ours to take.
    for (const int signal : terminationSignals()) {
        if (atDefault(signal)) install(signal);
    }
}

SignalRelay::~SignalRelay() {
    for (std::size_t signal = 0; signal < installed.size(); ++signal) {
        if (installed.test(signal)) {
            ::sigaction(static_cast<int>(signal), &previousActions[signal], nullptr);
        }
    }
    installed.reset();
    wakeFd.store(-1);
    relayExists.store(false);
}

SignalRelay::InterruptingCalls::InterruptingCalls(SignalRelay& /*relay*/) {
    reinstallAll(0);
}

SignalRelay::InterruptingCalls::~InterruptingCalls() {
    reinstallAll(SA_RESTART);
}

void SignalRelay::clearWake() {
    std::array<char, 64> sink;
    while (::read(wakeRead_.get(), sink.data(), sink.size()) > 0) {
    }
}

PendingSignals SignalRelay::take() {
    // Pipe first, flags second: a signal between the two leaves a byte that
    // only causes one extra wake-up, never a lost signal.
    clearWake();
    PendingSignals pending;
    pending.termination = terminationSignal.exchange(0);
    pending.stop = stopRequested.exchange(false);
    pending.resumed = resumed.exchange(false);
    pending.resized = resized.exchange(false);
    return pending;
}

bool SignalRelay::terminationPending() const {
    return terminationSignal.load() != 0;
}

bool SignalRelay::leavingPending() const {
    return terminationPending() || stopRequested.load();
}

bool SignalRelay::anyPending() const {
    return leavingPending() || resumed.load() || resized.load();
}

void SignalRelay::stopProcess() {
    struct sigaction ours {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGTSTP, &standard, &ours);
    sigset_t tstp, previous;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, &previous);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
}

namespace {

struct sigaction ignoring() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return ignore;
}

}  // namespace

IgnoredSignal::IgnoredSignal(int signal) : signal_(signal) {
    const struct sigaction ignore = ignoring();
    ::sigaction(signal_, &ignore, &previous_);
}

IgnoredSignal::~IgnoredSignal() {
    ::sigaction(signal_, &previous_, nullptr);
}

void ignoreSignal(int signal) {
    const struct sigaction ignore = ignoring();
    ::sigaction(signal, &ignore, nullptr);
}

void dieOfSignal(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // A signal whose default is to be ignored: still end with its number.
    ::_exit(128 + signal);
}

}  // namespace tomepeek
