// SPDX-License-Identifier: MIT
#include "terminal/session/fd_io.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace tomepeek {

namespace {

// Reads and writes descriptors that may be non-blocking, and waits on them together with a wake
// descriptor. The ordinary write sleeps in poll until there is room, the way-out write gives up as
// soon as there is none, and the read asks poll first so that it need not wait for input. No state
// is kept between calls.
enum class Attempt { complete, full, failed };

Attempt writeWithoutWaiting(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Attempt::full
                                                                            : Attempt::failed;
        }
    }
    return Attempt::complete;
}

}  // namespace

WriteResult writeAll(int fd, std::string_view bytes, int wakeFd,
                     const std::function<bool()>& woken) {
    // Without a callback nothing here could empty the wake descriptor; poll skips a negative one.
    if (!woken) wakeFd = -1;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return WriteResult::failed;
            // After an interrupted poll both revents are still 0, so neither test applies and the
            // loop tries the write again.
            if ((fds[1].revents & POLLIN) && woken()) return WriteResult::abandoned;
            if (fds[0].revents & (POLLERR | POLLNVAL)) {
                // poll reports these in revents without setting errno, which
                // HeadlessTerminal::send turns into its message.
                errno = (fds[0].revents & POLLNVAL) ? EBADF : EIO;
                return WriteResult::failed;
            }
            continue;
        }
        return WriteResult::failed;
    }
    return WriteResult::written;
}

void writeOnTheWayOut(int fd, std::string_view bytes, std::string_view essential) noexcept {
    const int savedErrno = errno;
    sigset_t ttou, previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &previous);
    // Only a full terminal gets the second try, since the flush can make room; a failed write
    // would gain nothing from it.
    if (writeWithoutWaiting(fd, bytes) == Attempt::full) {
        ::tcflush(fd, TCOFLUSH);
        writeWithoutWaiting(fd, essential);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = savedErrno;
}

InputRead readAvailable(int fd, std::span<std::uint8_t> buffer, std::size_t& count) {
    count = 0;
    pollfd ready{fd, POLLIN, 0};
    int polled = 0;
    do {
        polled = ::poll(&ready, 1, 0);
    } while (polled < 0 && errno == EINTR);
    if (polled < 0 || (ready.revents & POLLNVAL)) return InputRead::ended;
    if (polled == 0) return InputRead::nothing;
    ssize_t got = 0;
    do {
        got = ::read(fd, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        count = static_cast<std::size_t>(got);
        return InputRead::data;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return InputRead::nothing;
    // Here read gave 0, the end of the input, or an error that waiting would not cure.
    return InputRead::ended;
}

WaitOutcome waitReadable(int fd, int wakeFd, std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    constexpr std::chrono::milliseconds::rep LONGEST = std::numeric_limits<int>::max();
    // Any negative timeout becomes -1, poll's endless wait, and a long one is cut to fit an int:
    // 3000000000 ms becomes 2147483647.
    const int limit =
        timeout.count() < 0 ? -1 : static_cast<int>(std::min(timeout.count(), LONGEST));
    // A failed poll, interrupted or not, counts as woken, so the caller looks at its signals.
    if (::poll(fds, 2, limit) < 0) return {false, true};
    // Any event on the first descriptor counts as input, so a hang-up or error reaches the
    // caller's next read.
    return {fds[0].revents != 0, (fds[1].revents & POLLIN) != 0};
}

}  // namespace tomepeek
