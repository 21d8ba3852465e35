// SPDX-License-Identifier: MIT
#include "terminal/session/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>

namespace tomepeek {
namespace {

// Runs `body` in a child process, whose descriptors it may close at will;
// gives the child's exit status.
int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    // _exit ends the child without the exit handlers and stdio flush that the copied test process
    // would otherwise run a second time.
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives -1, which no body returns, so the comparison with 0 fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// On a closed descriptor fcntl gives -1, and the mask then leaves every access bit set, which
// equals neither O_RDONLY nor O_WRONLY.
int accessMode(int fd) {
    return ::fcntl(fd, F_GETFL) & O_ACCMODE;
}

TEST(StandardDescriptorsTest, ClosedOnesOpenOnTheDeviceInTheirDirection) {
    EXPECT_EQ(inChild([] {
                  ::close(STDIN_FILENO);
                  ::close(STDOUT_FILENO);
                  ::close(STDERR_FILENO);
                  // Each check has its own exit status, since a gtest failure recorded in the
                  // child would not reach the parent.
                  if (!fillClosedStandardDescriptors()) return 1;
                  if (accessMode(STDIN_FILENO) != O_RDONLY) return 2;
                  if (accessMode(STDOUT_FILENO) != O_WRONLY) return 3;
                  return accessMode(STDERR_FILENO) == O_WRONLY ? 0 : 4;
              }),
              0);
}

TEST(StandardDescriptorsTest, OpenOnesStayAsTheyAre) {
    EXPECT_EQ(inChild([] {
                  std::array<int, 2> pipeEnds{};
                  if (::pipe(pipeEnds.data()) != 0) return 1;
                  ::dup2(pipeEnds[0], STDOUT_FILENO);  // a reading end where output belongs
                  // With nothing to fill, the path must not matter: one that cannot be opened
                  // still succeeds.
                  if (!fillClosedStandardDescriptors("/nonexistent/null")) return 2;
                  return accessMode(STDOUT_FILENO) == O_RDONLY ? 0 : 3;
              }),
              0);
}

TEST(StandardDescriptorsTest, AMissingDeviceFailsWithoutOpeningAnything) {
    EXPECT_EQ(inChild([] {
                  ::close(STDOUT_FILENO);
                  if (fillClosedStandardDescriptors("/nonexistent/null")) return 1;
                  if (errno != ENOENT) return 2;
                  // F_GETFD fails only on a closed descriptor, so -1 shows that nothing took its
                  // place.
                  return ::fcntl(STDOUT_FILENO, F_GETFD) == -1 ? 0 : 3;
              }),
              0);
}

}  // namespace
}  // namespace tomepeek
