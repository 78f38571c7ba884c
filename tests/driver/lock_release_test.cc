// A run that failed and waits at its key prompt holds nobody up: the lock on
// the counter file is given up before the prompt.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "tests/support/test_files.h"
#include "tests/support/tmux_screen.h"

namespace dictumix::testing {
namespace {

// The process id of the built program running in `directory`, or -1.
pid_t RunIn(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::canonical(DICTUMIX_BINARY, error);
  const fs::path place = fs::canonical(directory, error);
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (fs::read_symlink(entry.path() / "exe", gone) == program &&
        fs::read_symlink(entry.path() / "cwd", gone) == place) {
      return static_cast<pid_t>(std::stol(name));
    }
  }
  return -1;
}

// True once the process `pid` is blocked in poll, as the key wait is after
// its pause, when the keys it discards are behind it; false after `seconds`.
bool WaitUntilPolling(pid_t pid, int seconds) {
  const std::string polling = std::to_string(SYS_poll) + " ";
  const std::string ppolling = std::to_string(SYS_ppoll) + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string call;
    if (!std::getline(file, call)) return false;  // the process has gone
    if (call.rfind(polling, 0) == 0 || call.rfind(ppolling, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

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

  // Keys typed during the prompt's short pause are discarded: the key goes
  // once the run waits for one.
  const pid_t run = RunIn(directory.Path());
  ASSERT_GT(run, 0) << "the first run is not to be found";
  ASSERT_TRUE(WaitUntilPolling(run, 10)) << "the first run never waited for a key";
  terminal.SendKeys("x");
  EXPECT_EQ(terminal.WaitForExit(10), 5);
}

}  // namespace
}  // namespace dictumix::testing
