// SPDX-License-Identifier: MIT
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tomepeek::test_support {

namespace {

// Runs a test body in a child process on a new pseudo-terminal and lets the test type, resize, and
// wait for what happens. The constructor forks a leader, which owns the terminal session and forks
// the worker that runs the body in the foreground group. One pipe brings back the worker's process
// id, another the body's reports. The waiting methods call pump, which gathers terminal output and
// reports, until their condition holds or time runs out. The worker's result travels through the
// leader's exit code to awaitExit.
[[noreturn]] void runLeader(int slave, int pidWrite, int reportWrite,
                            const PtySession::Body& body) {
    if (::login_tty(slave) != 0) ::_exit(120);
    const pid_t worker = ::fork();
    if (worker < 0) ::_exit(121);
    if (worker == 0) {
        ::setpgid(0, 0);
        // A process in a background group that calls tcsetpgrp is stopped by SIGTTOU unless it
        // blocks the signal. The old mask returns afterwards, so the body starts with normal
        // signal handling.
        sigset_t ttou, previous;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, &previous);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        // Sent only after the switch to the foreground, so a constructor that has received the id
        // knows that step is over.
        const pid_t self = ::getpid();
        if (::write(pidWrite, &self, sizeof self) != sizeof self) ::_exit(122);
        ::close(pidWrite);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        int code = 123;
        try {
            // An exception must not unwind into the forked copy of the test program, so it becomes
            // exit code 124.
            code = body(reportWrite);
        } catch (...) {
            code = 124;
        }
        ::_exit(code);
    }
    ::setpgid(worker, worker);
    ::close(pidWrite);
    // Without WUNTRACED the wait ends only when the worker does, not when it is stopped. A worker
    // killed by signal 9 is passed on as 109.
    int status = 0;
    while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
}

}  // namespace

PtySession::PtySession(const Body& body, unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    ::tcgetattr(slave_, &initialModes_);
    int pidPipe[2], reportPipe[2];
    if (::pipe2(pidPipe, O_CLOEXEC) != 0 || ::pipe2(reportPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Text still buffered in stdio would be copied by the fork and could be printed twice.
    std::fflush(nullptr);
    leader_ = ::fork();
    if (leader_ < 0) throw std::runtime_error("fork failed");
    if (leader_ == 0) {
        ::close(master_);
        ::close(pidPipe[0]);
        ::close(reportPipe[0]);
        runLeader(slave_, pidPipe[1], reportPipe[1], body);
    }
    ::close(pidPipe[1]);
    ::close(reportPipe[1]);
    reportRead_ = reportPipe[0];
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(reportRead_, F_SETFL, ::fcntl(reportRead_, F_GETFL) | O_NONBLOCK);
    // Waits up to five seconds for the worker's id. If none arrives, worker_ becomes -1.
    pollfd ready{pidPipe[0], POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1 ||
        ::read(pidPipe[0], &worker_, sizeof worker_) != sizeof worker_) {
        worker_ = -1;
    }
    ::close(pidPipe[0]);
}

PtySession::~PtySession() {
    // A stored exit code means the leader has been reaped and its number may belong to another
    // process, so nothing is signalled.
    if (!exitCode_ && leader_ > 0) {
        // The guard matters: kill with -1 would signal all processes the user may reach.
        if (worker_ > 0) ::kill(worker_, SIGKILL);
        ::kill(leader_, SIGKILL);
        ::waitpid(leader_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
    ::close(reportRead_);
}

termios PtySession::modes() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
}

void PtySession::type(std::string_view bytes) const {
    // A partial write counts as a failure too, since the master is non-blocking and may take only
    // some of the bytes.
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("typing into the pty failed");
    }
}

void PtySession::resize(unsigned short rows, unsigned short columns) const {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::pump(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {reportRead_, POLLIN, 0}};
    // Returns on a timeout and also when a signal interrupts the poll; callers loop anyway.
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
    std::array<char, 4096> buffer;
    for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        // One read of at most 4096 bytes from each source; the rest stays for the next pump.
        const ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
        if (got > 0) (i == 0 ? output : reports).append(buffer.data(), static_cast<size_t>(got));
    }
}

bool PtySession::awaitCondition(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so even a zero timeout checks it once. The short
    // pump lets conditions that no descriptor announces, such as a stopped process, be tested
    // again soon.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        pump(10ms);
    }
    return true;
}

bool PtySession::awaitReport(std::string_view text, std::chrono::milliseconds timeout) {
    return awaitCondition([&] { return reports.find(text) != std::string::npos; }, timeout);
}

bool PtySession::awaitOutput(std::string_view text, std::chrono::milliseconds timeout) {
    return awaitCondition([&] { return output.find(text) != std::string::npos; }, timeout);
}

bool PtySession::awaitStopped(std::chrono::milliseconds timeout) {
    return awaitCondition(
        [&] {
            std::ifstream stat("/proc/" + std::to_string(worker_) + "/stat");
            std::string pid, name, state;
            // The third field is the process state, with "T" for stopped. This relies on the
            // program name, the second field, having no spaces.
            stat >> pid >> name >> state;
            return state == "T";
        },
        timeout);
}

std::optional<int> PtySession::awaitExit(std::chrono::milliseconds timeout) {
    awaitCondition(
        [&] {
            int status = 0;
            // Once the leader is reaped, later calls no longer match here and the stored code
            // stands. 200 means the leader itself was killed.
            if (::waitpid(leader_, &status, WNOHANG) == leader_) {
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 200;
            }
            return exitCode_.has_value();
        },
        timeout);
    pump(0ms);
    return exitCode_;
}

void report(int reportFd, std::string_view line) {
    std::string text(line);
    text += '\n';
    [[maybe_unused]] const ssize_t written = ::write(reportFd, text.data(), text.size());
}

std::string hexBytes(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        std::array<char, 4> digits{};
        // The cast keeps bytes from 0x80 up at two digits; a negative char would be widened to
        // eight. An escape followed by "[A" gives "1b 5b 41".
        std::snprintf(digits.data(), digits.size(), "%02x", static_cast<unsigned char>(byte));
        if (!text.empty()) text += ' ';
        text += digits.data();
    }
    return text;
}

}  // namespace tomepeek::test_support
