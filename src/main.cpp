#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/signal_relay.h"
#include "console/tty_terminal.h"
#include "helpfile/posix_file_services.h"
#include "terminal/standard_descriptors.h"
#include "viewer/program.h"
#include "viewer/run_program.h"

int main(int argc, char** argv) {
    using namespace tomepeek;
    if (!fillClosedStandardDescriptors()) {
        std::fprintf(stderr,
                     "tomepeek: cannot open /dev/null for a closed standard descriptor: %s\n",
                     std::strerror(errno));
        return static_cast<int>(ExitStatus::runTimeError);
    }
    std::unique_ptr<TtyTerminal> terminal;
    try {
        terminal = TtyTerminal::open();
    } catch (const TerminalUnusable& unusable) {
        std::fprintf(stderr, "%s\n", unusable.what());
        return static_cast<int>(ExitStatus::runTimeError);
    }
    PosixFileServices files;
    Program program(*terminal, files, std::vector<std::string>(argv + 1, argv + argc));
    try {
        const ExitStatus status = runProgram(program);
        terminal->finish(program.screen);
        return static_cast<int>(status);
    } catch (const TerminationRequested& termination) {
        terminal.reset();  // gives the terminal back before the signal's default action
        dieOfSignal(termination.signal);
    }
}
