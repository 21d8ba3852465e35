// SPDX-License-Identifier: MIT
#pragma once

namespace tomepeek {

enum class ExitStatus : int {
    normal = 0,        // Esc, or the key after the page that met the file's end
    runTimeError = 1,  // after a run-time error report
    usageShown = 2,    // the usage text was shown
};

// Every end of a run unwinds the stack, so the guards on the way (the
// terminal's above all) restore what they changed. Who throws what, and the
// one place that catches it:
//
// - ProgramEnd: endProgram, at Esc, at the file's end and after the usage
//   text. runProgram closes the files and returns the status.
// - RunTimeError (run_time_error.h), and std::bad_alloc as "Out of string
//   space": the operation that fails. runProgram writes the report, once.
// - TerminationRequested: the terminal, at a key wait or a present, the
//   prompt after a report included. main lets the terminal go and dies of
//   the signal.
// - OutputIsHelpFile: the open of the help file. main says so on standard
//   error, which the report cannot be written to: it would land in the file.
// - The terminal's own failures (TerminalUnusable, std::system_error): main
//   says so on standard error.
//
// Nothing on the way catches more than its own type: a catch (...) there
// would swallow a termination request and keep running on a lost terminal.
struct ProgramEnd {
    ExitStatus status;
};

// A signal that would end the process (SIGTERM, SIGHUP, SIGUSR1 ...) came
// from outside.
struct TerminationRequested {
    int signal;
};

// Standard output is the help file itself: viewing it would write over it.
// Exit status runTimeError, nothing written.
struct OutputIsHelpFile {};

// Ends the program with status. Writes and awaits nothing.
[[noreturn]] void endProgram(ExitStatus status);

}  // namespace tomepeek
