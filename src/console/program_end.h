#pragma once

namespace tomepeek {

enum class ExitStatus : int {
    normal = 0,        // Esc, or the key after the page that met the file's end
    runTimeError = 1,  // after a run-time error report
    usageShown = 2,    // the usage text was shown
};

// Thrown by endProgram. Whoever runs the program catches it, closes what the
// run left open and hands the status to main, so every end unwinds the stack
// and the terminal guard there restores the terminal.
struct ProgramEnd {
    ExitStatus status;
};

// A signal that would end the process (SIGTERM, SIGHUP, SIGUSR1 ...) came
// from outside; thrown by the terminal at a key wait or a present. Unwinds
// past runProgram to main, which lets the terminal go and then dies of the
// signal.
struct TerminationRequested {
    int signal;
};

// Ends the program with status. Writes and awaits nothing.
[[noreturn]] void endProgram(ExitStatus status);

}  // namespace tomepeek
