// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tomepeek::test_support {

using namespace std::chrono_literals;

// Runs a body in a child process whose controlling terminal is a fresh
// pseudo-terminal, as a foreground job of its own session, so /dev/tty is
// the pty and job control works as under a shell. The test side types into
// the master, reads what is drawn, and reads lines the body reports on a pipe.
// Every wait has a timeout; the destructor kills what still runs.
class PtySession {
  public:
    using Body = std::function<int(int reportFd)>;

    explicit PtySession(const Body& body, unsigned short rows = 25, unsigned short columns = 80);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t worker() const { return worker_; }
    int master() const { return master_; }
    termios modes() const;
    // The pty's modes as they were before the body started.
    const termios& initialModes() const { return initialModes_; }
    void type(std::string_view bytes) const;
    void resize(unsigned short rows, unsigned short columns) const;

    // Each waits, draining the pty meanwhile, until the condition holds or
    // the timeout passes; false on timeout.
    bool awaitReport(std::string_view text, std::chrono::milliseconds timeout = 5s);
    bool awaitOutput(std::string_view text, std::chrono::milliseconds timeout = 5s);
    bool awaitStopped(std::chrono::milliseconds timeout = 5s);
    // The worker's exit code, or 100 + the signal that killed it.
    std::optional<int> awaitExit(std::chrono::milliseconds timeout = 5s);

    std::string output;   // everything drawn on the pty so far
    std::string reports;  // everything the body reported so far

  private:
    void pump(std::chrono::milliseconds timeout);
    bool awaitCondition(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    int master_ = -1;
    int slave_ = -1;
    int reportRead_ = -1;
    pid_t leader_ = -1;
    pid_t worker_ = -1;
    std::optional<int> exitCode_;
    termios initialModes_{};
};

// Writes a line to the report pipe.
void report(int reportFd, std::string_view line);

// Two hex digits per byte, separated by blanks.
std::string hexBytes(std::string_view bytes);

}  // namespace tomepeek::test_support
