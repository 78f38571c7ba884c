/*
 * Tests the whole-buffer write on two pipes: one non-blocking and much smaller than the buffer,
 * drained by a second thread, and one with its read end closed, where the error number is the
 * result.
 */
#include "runtime/terminal_write.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace dictumix {
namespace {

TEST(TerminalWriteTest, ANonBlockingOutputTakesTheWholeBufferThroughItsWaits) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'z');  // far more than a pipe holds at once
  std::string received;
  std::thread reader([&] {
    char buffer[65536];
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      poll(&p, 1, -1);
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n == 0) break;
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(WriteWholeBufferToTerminal(fds[1], bytes.data(), bytes.size()), 0);
  // The reader sees end of file only after this close, so it comes before the join.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_EQ(received, bytes);
}

TEST(TerminalWriteTest, ARefusedWriteGivesItsError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // With SIGPIPE at its default action the write would kill the test instead of returning EPIPE.
  sigaction(SIGPIPE, &ignore, &old);
  EXPECT_EQ(WriteWholeBufferToTerminal(fds[1], "lost", 4), EPIPE);
  sigaction(SIGPIPE, &old, nullptr);
  close(fds[1]);
}

}  // namespace
}  // namespace dictumix
