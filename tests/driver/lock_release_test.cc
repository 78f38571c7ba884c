// A run that failed and waits at its key prompt holds nobody up: the lock on
// the counter file is given up before the prompt.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"
#include "tests/support/tmux_screen.h"

namespace dictumix::testing {
namespace {

TEST(LockReleaseTest, ARunWaitingForAKeyDoesNotHoldTheCounterFile) {
  ScratchDirectory directory;
  const std::string files = "\r\nbulletin.ans\r\nbulletin.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n";
  // Lines 1 and 2 of 40 and 36 characters: the header fails after selection.
  WriteFile("wide.cfg", std::string(40, 'L') + "\r\n" + std::string(36, 'R') + files);
  WriteFile("good.cfg", "Left\r\nRight" + files);
  WriteFile("quotes.txt", "A\r\nB\r\nC\r\n");
  WriteFile("quote1.num", " 1 \r\n");

  TmuxTerminal terminal(80, 25, directory.Path(), std::string(DICTUMIX_BINARY) + " wide.cfg");
  ASSERT_TRUE(terminal.WaitForText("Hit any key to return to system", 10)) << Escaped(terminal.CaptureRaw());
  EXPECT_TRUE(terminal.WaitForText("Illegal function call in module DICTUM10", 1));

  // The second run must not wait for the first one's key.
  RunResult second = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, "good.cfg"});
  EXPECT_EQ(second.exitStatus, 0) << "124 means it waited for the lock: " << Escaped(second.output);
  EXPECT_EQ(ReadFile("quote1.num"), " 3 \r\n") << "both runs advanced the rotation";

  // Keys typed during the prompt's short pause are discarded: press again
  // until the run takes one.
  int status = -1;
  for (int attempt = 0; attempt < 10 && status < 0; ++attempt) {
    terminal.SendKeys("x");
    status = terminal.WaitForExit(1);
  }
  EXPECT_EQ(status, 5);
}

}  // namespace
}  // namespace dictumix::testing
