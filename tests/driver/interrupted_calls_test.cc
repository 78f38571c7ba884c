// A run whose calls a signal interrupts goes on as if nothing happened: an
// open (the walk's O_PATH opens of the directories on a name included)
// that fails with EINTR is made again; and an ending signal that comes once
// the exit status is set (as the run puts its signal actions back) leaves
// the status as it is.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"
#include "tests/support/traced_run.h"

namespace dictumix::testing {
namespace {

const char kConfig[] = "Left\r\nRight\r\nsub/run.ans\r\nsub/run.asc\r\nsub/quotes.txt\r\n\r\n\r\nSub\r\n";

void LayOut() {
  WriteFile("run.cfg", kConfig);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  WriteFile("sub/quotes.txt", "Quotation 1\r\nQuotation 2\r\n");
  WriteFile("quote1.num", " 1 \r\n");
}

const std::vector<std::string> kNoLeakCheck = {"ASAN_OPTIONS=detect_leaks=0"};

TEST(InterruptedCallsTest, EveryOpenInterruptedOnceIsMadeAgain) {
  std::string ansi;
  {
    ScratchDirectory reference;
    LayOut();
    ASSERT_EQ(RunDictumix({"run.cfg"}).exitStatus, 0);
    ansi = ReadFile("sub/run.ans");
  }
  int pathOpens = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("open " + std::to_string(nth) + " interrupted");
    ScratchDirectory directory;
    LayOut();
    int opens = 0;
    bool started = false;
    bool interrupted = false;
    const RunResult result = RunTraced({DICTUMIX_BINARY, "run.cfg"}, [&](const CallEntry& call) {
      if (call.number != SYS_openat) return CallFate{};
      started = started || StringAt(call.pid, call.arguments[1]) == "run.cfg";
      if (started && ++opens == nth) {
        interrupted = true;
        if ((call.arguments[2] & O_PATH) != 0) ++pathOpens;
        return CallFate{CallFate::kRefused, EINTR};
      }
      return CallFate{};
    }, kNoLeakCheck);
    if (!interrupted) break;
    EXPECT_EQ(result.exitStatus, 0) << Escaped(result.errors);
    EXPECT_EQ(ReadFile("sub/run.ans"), ansi);
    EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
  }
  EXPECT_GE(pathOpens, 2) << "no open of the walk was interrupted";
}

TEST(InterruptedCallsTest, AnEndingSignalAfterTheStatusIsSetLeavesIt) {
  // The signal actions the run puts back at its end, counted in a run left
  // alone.
  int actions = 0;
  {
    ScratchDirectory reference;
    LayOut();
    const RunResult result = RunTraced({DICTUMIX_BINARY, "run.cfg"}, [&](const CallEntry& call) {
      if (call.number == SYS_rt_sigaction) ++actions;
      return CallFate{};
    }, kNoLeakCheck);
    ASSERT_EQ(result.exitStatus, 0);
  }
  ASSERT_GT(actions, 5);
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    // The last five put back SIGTERM, SIGHUP, SIGTSTP, SIGINT and SIGQUIT.
    for (int last = 0; last < 5; ++last) {
      SCOPED_TRACE("signal " + std::to_string(signal) + " at the action " + std::to_string(last) + " from the end");
      ScratchDirectory directory;
      LayOut();
      int seen = 0;
      const RunResult result = RunTraced({DICTUMIX_BINARY, "run.cfg"}, [&](const CallEntry& call) {
        if (call.number == SYS_rt_sigaction && ++seen == actions - last) kill(call.pid, signal);
        return CallFate{};
      }, kNoLeakCheck);
      EXPECT_EQ(result.exitStatus, 0) << Escaped(result.errors);
      EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
    }
  }
}

}  // namespace
}  // namespace dictumix::testing
