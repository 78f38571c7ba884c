// Runs that replace the same display files take turns at the renames, so
// two runs completing at once leave the files of one of them.
#include "runtime/files/gathered_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/files/sequential_files.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

constexpr char kConfig[] = "run.cfg";

void LayOut() {
  WriteFile(kConfig, "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
  WriteFile("quotes.txt", "Quotation one\r\nQuotation two\r\nQuotation three\r\n");
  WriteFile("quote1.num", " 1 \r\n");
  WriteFile("run.ans", "old ANSI file");
  WriteFile("run.asc", "old plain file");
}

// The quotation both display files show, "" when they show different ones
// (or none).
std::string PairShows() {
  const std::string ansi = ReadFile("run.ans");
  const std::string plain = ReadFile("run.asc");
  for (const char* quotation : {"Quotation one", "Quotation two", "Quotation three"}) {
    const bool inAnsi = ansi.find(quotation) != std::string::npos;
    const bool inPlain = plain.find(quotation) != std::string::npos;
    if (inAnsi && inPlain) return quotation;
    if (inAnsi || inPlain) return "";
  }
  return "";
}

// True once the directory holds a temporary file of a replacement.
bool TemporaryFileExists() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string().rfind(".dictumix-", 0) == 0) return true;
  }
  return false;
}

// Polls `event` every millisecond for up to `seconds`; true once it holds.
bool WaitFor(const std::function<bool()>& event, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (event()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Run A stops between its two renames (strace stops it right after it
// names its second new file); run B then completes while A is held. Without
// the turn B would replace both files and A's second rename would then put
// its plain file beside B's ANSI file.
TEST(GatheredReplacementTest, TwoRunsAtOnceLeaveThePairOfOne) {
  ASSERT_TRUE(OnPath("strace")) << "strace is not installed (apt-get install strace)";
  ScratchDirectory directory;
  LayOut();
  // LeakSanitizer cannot work in a process that is already traced.
  const ScopedVariable noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
  const pid_t held = StartCommand({"strace", "-f", "-o", "/dev/null", "-e", "trace=linkat", "-e",
                                   "inject=linkat:signal=STOP:when=2", DICTUMIX_BINARY, kConfig},
                                  "held.out");
  ASSERT_GT(held, 0);
  // A run still held when the test ends early is killed with its tracer, so
  // that it does not outlive the test holding its output open.
  pid_t run = -1;
  bool reaped = false;
  struct Reaper {
    const pid_t& run;
    const bool& reaped;
    pid_t tracer;
    ~Reaper() {
      if (reaped) return;
      if (run > 0) kill(run, SIGKILL);
      kill(tracer, SIGKILL);
      waitpid(tracer, nullptr, 0);
    }
  } reaper{run, reaped, held};
  // The run is strace's child running the program.
  const auto findRun = [&] {
    std::istringstream children(
        ReadFile("/proc/" + std::to_string(held) + "/task/" + std::to_string(held) + "/children"));
    for (pid_t child = 0; children >> child;) {
      std::error_code error;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error) ==
          std::filesystem::path(DICTUMIX_BINARY)) {
        run = child;
      }
    }
    return run > 0;
  };
  ASSERT_TRUE(WaitFor(findRun, 20)) << "strace started no run";
  // Its first file renamed, its second named (the one temporary file), and
  // the run stopped before it closes and renames that.
  ASSERT_TRUE(WaitFor([&] {
    const char state = ProcessState(run);
    return ReadFile("run.ans") != "old ANSI file" && TemporaryFileExists() && (state == 'T' || state == 't');
  }, 20)) << "the run was not stopped between its renames: state " << ProcessState(run) << ", run.ans "
          << (ReadFile("run.ans") == "old ANSI file" ? "old" : "new") << ", a temporary file "
          << (TemporaryFileExists() ? "exists" : "does not exist");
  EXPECT_EQ(ReadFile("run.asc"), "old plain file") << "the held run renamed its second file already";

  const pid_t other = StartCommand({DICTUMIX_BINARY, kConfig}, "other.out");
  ASSERT_GT(other, 0);
  EXPECT_TRUE(WaitUntilBlockedOnLock(other, InodeOf("."), 20)) << "the second run did not wait for its turn";
  // SIGCONT again until the held run is gone, should the first come before
  // its stop took effect.
  EXPECT_TRUE(WaitFor([&] {
    kill(run, SIGCONT);
    const char state = ProcessState(run);
    return state == 'Z' || state == '\0';
  }, 20)) << "the held run did not go on";
  EXPECT_EQ(WaitForCommand(other), 0) << Escaped(ReadFile("other.out"));
  EXPECT_EQ(WaitForCommand(held), 0) << Escaped(ReadFile("held.out"));
  reaped = true;
  // The held run showed record 1 and renamed last but for the other, which
  // waited for it: both files hold record 2.
  EXPECT_EQ(PairShows(), "Quotation two");
  EXPECT_EQ(ReadFile("quote1.num"), " 3 \r\n");
}

// A turn held by another for all of the bound: failure 70, naming the
// holder, and neither file changed.
TEST(GatheredReplacementTest, ATurnHeldTooLongIsFailure70AndChangesNothing) {
  ScratchDirectory directory;
  LayOut();
  const int holder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const RunResult result = RunCommandLine({"timeout", "20", DICTUMIX_BINARY, kConfig});
  close(holder);
  EXPECT_EQ(result.exitStatus, 70) << Escaped(result.output);
  EXPECT_NE(result.errors.find("run.ans: the directory of the display files stayed locked for 3 seconds"),
            std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("process " + std::to_string(getpid())), std::string::npos) << result.errors;
  EXPECT_EQ(ReadFile("run.ans"), "old ANSI file");
  EXPECT_EQ(ReadFile("run.asc"), "old plain file");
  // The bulletin was drawn: the rotation moved on, as for any failure while drawing.
  EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
}

}  // namespace
}  // namespace dictumix::testing
