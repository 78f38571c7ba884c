/*
 * Checks what TerminalSignals does with the signals that end, interrupt or stop a run. A forked
 * child installs the handlers, enters raw mode and raises signals at itself, while the parent
 * reads the restore bytes from a pipe and looks at the exit status and the terminal's modes. A
 * separate test installs and removes the handlers within the test process and compares the signal
 * actions before and after.
 */
#include "runtime/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/terminal/terminal_modes.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;
using testing::PseudoTerminal;

// Does nothing when called; its address serves as a mark to recognise the earlier action by.
extern "C" void CountSignal(int) {}

// Everything written to the read end of a pipe until its last writer closes.
std::string Drain(int fd) {
  // Ends at a read of 0, so the caller must first close its own copy of the write end, or the loop
  // would wait for ever.
  std::string bytes;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

// A child installs the handlers (restore bytes into a pipe, raw mode on the
// pseudo-terminal) and sends itself `signal`.
class TerminalSignalsTest : public ::testing::TestWithParam<int> {
 protected:
  // Runs the child; returns its status and what reached the pipe.
  int Run(bool screenChanged, std::string& restored) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      TerminalModes modes(pty.Slave());
      TerminalSignals signals;
      signals.Install(fds[1], "RESTORE", modes);
      if (!modes.EnterRawMode(RawMode::kKey)) _exit(2);
      signals.MarkScreenChanged(screenChanged);
      raise(SIGINT);  // ignored
      raise(SIGQUIT);
      raise(GetParam());
      // Reached just if the signal did not end the child. _exit runs no destructors, so the modes
      // and bytes seen by the parent cannot come from an ordinary clean-up.
      _exit(3);
    }
    close(fds[1]);
    restored = Drain(fds[0]);
    close(fds[0]);
    return testing::WaitForProcess(child);
  }
  PseudoTerminal pty{80, 25};
};

TEST_P(TerminalSignalsTest, AnEndingSignalPutsTheTerminalBackThenEndsTheProcess) {
  std::string restored;
  // For example 128 + 15 = 143 for SIGTERM and 128 + 1 = 129 for SIGHUP.
  EXPECT_EQ(Run(true, restored), 128 + GetParam()) << "2: no raw mode; 3: the signal did not end it";
  EXPECT_EQ(Escaped(restored), "RESTORE");
  EXPECT_TRUE(pty.Cooked());
}

TEST_P(TerminalSignalsTest, AnUnchangedScreenGetsNoRestoreBytes) {
  std::string restored;
  EXPECT_EQ(Run(false, restored), 128 + GetParam());
  EXPECT_EQ(Escaped(restored), "");
  EXPECT_TRUE(pty.Cooked()) << "the modes are put back all the same";
}

INSTANTIATE_TEST_SUITE_P(TermAndHangUp, TerminalSignalsTest, ::testing::Values(SIGTERM, SIGHUP));

TEST(TerminalSignalsRemoveTest, RemovingPutsBackTheActionsOfBefore) {
  const int signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
  struct sigaction counting {}, saved[5];
  counting.sa_handler = CountSignal;
  sigemptyset(&counting.sa_mask);
  // Gives the five signals a known action first and keeps the test process's own in saved, to be
  // put back at the end.
  for (int i = 0; i < 5; ++i) sigaction(signals[i], &counting, &saved[i]);
  PseudoTerminal pty{80, 25};
  {
    TerminalModes modes(pty.Slave());
    TerminalSignals installed;
    installed.Install(pty.Slave(), "", modes);
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &now);
    // Shows that Install really replaced the action; otherwise the comparison after Remove would
    // prove nothing.
    EXPECT_NE(now.sa_handler, CountSignal);
    sigaction(SIGTSTP, nullptr, &now);
    EXPECT_NE(now.sa_handler, CountSignal);
    installed.Remove();
    // A second Remove must leave the actions as the first one put them, which the loop below
    // checks.
    installed.Remove();
  }
  for (int i = 0; i < 5; ++i) {
    struct sigaction now {};
    sigaction(signals[i], nullptr, &now);
    EXPECT_EQ(now.sa_handler, CountSignal) << "signal " << signals[i];
    sigaction(signals[i], &saved[i], nullptr);
  }
}

}  // namespace
}  // namespace dictumix
