// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>

#include "terminal/session/unique_fd.h"

namespace tomepeek {

// Signals the main flow has yet to act on.
struct PendingSignals {
    int termination = 0;   // a signal that would end the process (SIGTERM, SIGUSR1 ...); 0 for none
    bool stop = false;     // SIGTSTP
    bool resumed = false;  // SIGCONT
    bool resized = false;  // SIGWINCH

    bool any() const { return termination != 0 || stop || resumed || resized; }
};

// Catches the job-control and resize signals, and every asynchronous signal
// whose default action ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// SIGUSR1, SIGALRM, the real-time signals ...), so the terminal can be put
// back first. A termination signal that is not at its default action (left
// ignored by the parent, or handled already) is left as it is.
// The handlers only note the signal and write a byte to a pipe, so a poll
// on wakeDescriptor() ends when one comes; the main flow does the work.
// One relay at a time per process (a second throws std::logic_error); the
// previous handlers come back with its end.
class SignalRelay {
  public:
    SignalRelay();
    ~SignalRelay();
    SignalRelay(const SignalRelay&) = delete;
    SignalRelay& operator=(const SignalRelay&) = delete;

    int wakeDescriptor() const { return wakeRead_.get(); }
    // Empties the pipe and hands over (and forgets) what came.
    PendingSignals take();
    bool terminationPending() const;
    // A termination or a stop: what must not wait for a terminal that does not read.
    bool leavingPending() const;
    // Anything take() would hand over. No system call: cheap enough for a
    // long loop to ask often.
    bool anyPending() const;
    // Empties the pipe only; the signals stay pending for take().
    void clearWake();
    // Stops the process the way SIGTSTP does by default; returns once continued.
    void stopProcess();

    // While it lives, a caught signal ends a blocking system call with EINTR
    // instead of restarting it: a wait that the kernel would resume after a
    // stop (a background job's tcdrain) comes back so the signal is acted on.
    class InterruptingCalls {
      public:
        explicit InterruptingCalls(SignalRelay& relay);
        ~InterruptingCalls();
        InterruptingCalls(const InterruptingCalls&) = delete;
        InterruptingCalls& operator=(const InterruptingCalls&) = delete;
    };

  private:
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
};

// Ignores a signal for as long as it lives.
class IgnoredSignal {
  public:
    explicit IgnoredSignal(int signal);
    ~IgnoredSignal();
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;

  private:
    int signal_;
    struct sigaction previous_ {};
};

// Ignores a signal for the rest of the process.
void ignoreSignal(int signal);

// Ends the process by `signal` with its default action, as if never caught.
[[noreturn]] void dieOfSignal(int signal);

}  // namespace tomepeek
