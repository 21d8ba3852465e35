#pragma once

namespace tomepeek {

struct Program;

enum class ExitStatus : int {
    normal = 0,        // Esc, or the key after the page that met the file's end
    runTimeError = 1,  // after a run-time error report
    usageShown = 2,    // the usage text was shown
};

// Thrown by endProgram and caught only in main, so every end unwinds the
// stack and the terminal guard there restores the terminal.
struct ProgramEnd {
    ExitStatus status;
};

// Closes every file still open and unwinds to main. Writes and awaits nothing.
[[noreturn]] void endProgram(Program& program, ExitStatus status);

}  // namespace tomepeek
