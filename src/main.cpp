// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cmdline/usage.h"
#include "helpfile/posix_file_services.h"
#include "project_version.h"
#include "terminal/session/session_terminal.h"
#include "terminal/session/signal_relay.h"
#include "terminal/session/standard_descriptors.h"
#include "viewer/program.h"
#include "viewer/run_program.h"

namespace {

// The system refused a resource (a descriptor, a pipe, a signal handler,
// memory): said on stderr once the terminal is as it was found.
int endForWant(const char* reason, std::unique_ptr<tomepeek::SessionTerminal>& terminal) {
    // Noted before the reset, which empties the pointer: a null terminal means opening it failed,
    // so the message says "cannot start" and not "stopped".
    const bool started = terminal != nullptr;
    terminal.reset();
    std::fprintf(stderr, "tomepeek: %s: %s\n", started ? "stopped" : "cannot start", reason);
    return static_cast<int>(tomepeek::ExitStatus::runTimeError);
}

// `--help` and `--version` answer on standard output, the terminal untouched.
int answer(tomepeek::StandardOption option) {
    using namespace tomepeek;
    const std::string text = option == StandardOption::help
                                 ? usageText()
                                 : "tomepeek " + std::string(PROJECT_VERSION) + "\n";
    // fwrite may only fill stdio's buffer, so a full disk or closed output can show first at
    // fflush; both must succeed before the status is normal.
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return static_cast<int>(ExitStatus::normal);
    }
    std::fprintf(stderr, "tomepeek: cannot write to standard output: %s\n", std::strerror(errno));
    return static_cast<int>(ExitStatus::runTimeError);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tomepeek;
    // Comes before anything else is opened, since a new file would otherwise take the number of a
    // closed standard descriptor.
    if (!fillClosedStandardDescriptors()) {
        std::fprintf(stderr,
                     "tomepeek: cannot open /dev/null for a closed standard descriptor: %s\n",
                     std::strerror(errno));
        return static_cast<int>(ExitStatus::runTimeError);
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const StandardOption option = standardOptionOf(arguments); option != StandardOption::none) {
        return answer(option);
    }
    // Declared outside the try so that the handlers can reach it. They reset it before they print,
    // so that the message does not go out while the session still holds the terminal.
    std::unique_ptr<SessionTerminal> terminal;
    try {
        terminal = SessionTerminal::open();
        PosixFileServices files(PosixFileServices::identityOf(STDOUT_FILENO));
        // Takes the arguments by move, so they are not to be read after this. program and files
        // are destroyed before a handler runs, hence before the terminal they work with is reset.
        Program program(*terminal, files, std::move(arguments));
        const ExitStatus status = runProgram(program);
        // Needs the final screen, so it runs while program still exists; when runProgram throws,
        // it is skipped and the handler's reset ends the session instead.
        terminal->finish(program.screen);
        return static_cast<int>(status);
    } catch (const TerminalUnusable& unusable) {
        // The pointer is still null if open() itself threw; the reset then does nothing.
        terminal.reset();
        std::fprintf(stderr, "%s\n", unusable.what());
        return static_cast<int>(ExitStatus::runTimeError);
    } catch (const OutputIsHelpFile&) {
        terminal.reset();
        std::fprintf(stderr, "tomepeek: standard output is the help file; it is left as it was\n");
        return static_cast<int>(ExitStatus::runTimeError);
    } catch (const TerminationRequested& termination) {
        terminal.reset();  // gives the terminal back before the signal's default action
        dieOfSignal(termination.signal);
    } catch (const std::bad_alloc&) {
        // Memory can run out before or after the terminal opens; endForWant tells the two apart by
        // the pointer.
        return endForWant("out of memory", terminal);
    } catch (const std::system_error& failure) {
        return endForWant(failure.what(), terminal);
    }
}
