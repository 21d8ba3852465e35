// SPDX-License-Identifier: MIT
#include "terminal/session/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tomepeek {

bool fillClosedStandardDescriptors(const char* nullDevice) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Every lower descriptor is open by now, so the open lands on `fd`.
        const int mode = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
        if (::open(nullDevice, mode | O_NOCTTY) < 0) return false;
    }
    return true;
}

}  // namespace tomepeek
