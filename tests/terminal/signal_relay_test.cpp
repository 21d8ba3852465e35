// SPDX-License-Identifier: MIT
#include "terminal/session/signal_relay.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <stdexcept>

namespace tomepeek {
namespace {

// Raises real signals in the test process and checks what a SignalRelay makes of them, through its
// wake descriptor and the state that take() hands over. Each test builds its own relay in a scope,
// because a second one alive at the same time is refused.
bool wokenWithin(int fd, int milliseconds) {
    pollfd wake{fd, POLLIN, 0};
    // A timeout gives 0 and an error -1, so both count as not woken.
    return ::poll(&wake, 1, milliseconds) == 1;
}

TEST(SignalRelay, WakesThePollAndReportsEachSignalOnce) {
    SignalRelay relay;
    EXPECT_FALSE(wokenWithin(relay.wakeDescriptor(), 0));

    ::raise(SIGWINCH);
    ASSERT_TRUE(wokenWithin(relay.wakeDescriptor(), 1000));
    EXPECT_TRUE(relay.anyPending());
    EXPECT_FALSE(relay.leavingPending());
    const PendingSignals first = relay.take();
    EXPECT_TRUE(first.resized);
    EXPECT_EQ(first.termination, 0);
    // The first take() emptied the pending state and also quieted the descriptor, as nothing here
    // calls clearWake().
    EXPECT_FALSE(relay.take().any());
    EXPECT_FALSE(relay.anyPending());
    EXPECT_FALSE(wokenWithin(relay.wakeDescriptor(), 0));

    // The process survives a termination signal: the main flow decides.
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    EXPECT_TRUE(relay.terminationPending());
    EXPECT_EQ(relay.take().termination, SIGTERM);  // the first one counts
}

TEST(SignalRelay, ClearWakeKeepsTheSignalsPending) {
    SignalRelay relay;
    ::raise(SIGCONT);
    // Only the wake-up is consumed here; the resume stays pending until take().
    relay.clearWake();
    EXPECT_FALSE(wokenWithin(relay.wakeDescriptor(), 0));
    EXPECT_TRUE(relay.take().resumed);
}

TEST(SignalRelay, AContinueBeforeTheStopWasActedOnCancelsIt) {
    SignalRelay relay;
    ::raise(SIGTSTP);
    ::raise(SIGCONT);
    const PendingSignals pending = relay.take();
    EXPECT_FALSE(pending.stop);
    EXPECT_TRUE(pending.resumed);

    ::raise(SIGCONT);
    ::raise(SIGTSTP);
    // In this order the stop is the later signal, so the earlier continue does not cancel it.
    EXPECT_TRUE(relay.take().stop);
}

// A handler may write this type, and the lambda below must capture nothing to convert to a plain
// function pointer.
volatile sig_atomic_t handledElsewhere = 0;

TEST(SignalRelay, LeavesATerminationSignalThatIsNotAtItsDefault) {
    // Ignored, it would not have ended the process; handled, it is someone
    // else's (a profiler's SIGPROF).
    IgnoredSignal ignored(SIGUSR1);
    struct sigaction theirs {};
    struct sigaction previous {};
    theirs.sa_handler = [](int) { handledElsewhere = 1; };
    sigemptyset(&theirs.sa_mask);
    ::sigaction(SIGPROF, &theirs, &previous);
    {
        // The relay starts after both dispositions are set, so it finds them in place, and ends
        // before SIGPROF gets its previous action back.
        SignalRelay relay;
        ::raise(SIGUSR1);
        ::raise(SIGPROF);
        EXPECT_FALSE(relay.terminationPending());
        EXPECT_EQ(handledElsewhere, 1);
        ::raise(SIGUSR2);
        EXPECT_EQ(relay.take().termination, SIGUSR2);
    }
    ::sigaction(SIGPROF, &previous, nullptr);
}

TEST(SignalRelay, PutsThePreviousHandlersBack) {
    // Covers a standard signal and a real-time one.
    for (const int signal : {SIGTERM, SIGRTMIN}) {
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        { SignalRelay relay; }
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

TEST(SignalRelay, ASecondOneInTheProcessIsRefusedAndTheFirstKeepsWorking) {
    SignalRelay relay;
    EXPECT_THROW(SignalRelay second, std::logic_error);
    ::raise(SIGWINCH);
    // The failed constructor must leave the first relay's handlers installed, or this resize would
    // be lost.
    EXPECT_TRUE(relay.take().resized);
}

// EXPECT_EXIT runs the block in a child process, so the test runner outlives the signal.
TEST(DieOfSignal, EndsTheProcessByThatSignalEvenIfItWasCaught) {
    EXPECT_EXIT(
        {
            SignalRelay relay;
            dieOfSignal(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace tomepeek
