// The signal policy of a whole run whose output is no terminal: the
// keyboard's interrupt and quit signals change nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;

// Holding the counter's lock from the test stops the run at a known point, so both signals arrive
// during its wait and not at a moment that varies with timing.
TEST(RunSignalsTest, InterruptAndQuitChangeNothingWhileARunWaitsForTheCounter) {
  struct OutputCase {
    const char* name;
    bool pipe;  // a pipe; otherwise a file
  } cases[] = {{"output in a file", false}, {"output in a pipe", true}};
  for (const OutputCase& c : cases) {
    testing::ScratchDirectory directory;
    testing::WriteFile("run.cfg", "Left\r\nRight\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\n"
                                  "\r\nAfter\r\nSubtitle\r\n");
    testing::WriteFile("quotes.txt", "One\xFE\xFE\xFE\xFE\xFE\xFE" "A\r\nTwo\xFE\xFE\xFE\xFE\xFE\xFE" "B\r\n");
    // Counter 1 with two records: the run shows the first, One, and leaves 2 for the next run.
    testing::WriteFile("quote1.num", " 1 \r\n");

    // The test holds the counter's lock, so the run waits for it.
    const int held = open("quote1.num", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    int fds[2] = {-1, -1};
    int output = -1;
    if (c.pipe) {
      ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
      output = fds[1];
    } else {
      output = open("log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    ASSERT_GE(output, 0);
    const pid_t pid = testing::StartDictumix({"run.cfg"}, output);
    // The run has its own copy of the output by now. With the test's write end still open, the
    // read loop below would never see the end of the pipe.
    close(output);
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(testing::WaitUntilBlockedOnLock(pid, testing::InodeOf("quote1.num"), 20)) << c.name << ": the run never waited for the counter's lock";
    kill(pid, SIGINT);
    kill(pid, SIGQUIT);
    // Released only after both signals are sent, so neither can arrive once the run has moved past
    // the lock.
    flock(held, LOCK_UN);
    close(held);

    std::string written;
    // The pipe is drained before the process is waited for: a run that filled it would block in
    // its write and never exit.
    if (c.pipe) {
      char bytes[4096];
      ssize_t n;
      while ((n = read(fds[0], bytes, sizeof bytes)) > 0) written.append(bytes, static_cast<std::size_t>(n));
      close(fds[0]);
    }
    EXPECT_EQ(testing::WaitForProcess(pid), 0) << c.name << " (128 + the signal: it ended the run)";
    // The log is read only after the exit, when all the output is in it.
    if (!c.pipe) written = testing::ReadFile("log");
    EXPECT_EQ(testing::ReadFile("quote1.num"), " 2 \r\n") << c.name << ": the counter advances";
    EXPECT_NE(written.find("\xBA One"), std::string::npos) << c.name << ": " << Escaped(written);
  }
}

}  // namespace
}  // namespace dictumix
