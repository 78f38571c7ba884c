#include "inputs/counter_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "inputs/rotation_counter.h"
#include "tests/inputs/input_runs.h"

namespace dictumix::testing {
namespace {

const char* const kFive[] = {"First quotation", "Second quotation", "Third quotation", "Fourth quotation",
                             "Fifth quotation"};

void LayOutFiveRecords() {
  WriteFile(kConfigName, StandardConfig());
  WriteFile(kQuoteName, QuoteText({kFive[0], kFive[1], kFive[2], kFive[3], kFive[4]}));
  WriteFile(kCounterFileName, " 1 \r\n");
}

TEST(CounterLockTest, RunsStartedTogetherEachTakeTheNextQuotation) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  constexpr int kRuns = 20;
  std::vector<pid_t> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(StartCommand({DICTUMIX_BINARY, kConfigName}, "run" + std::to_string(i) + ".out"));
  }
  for (int i = 0; i < kRuns; ++i) EXPECT_EQ(WaitForCommand(runs[static_cast<std::size_t>(i)]), 0) << "run " << i;
  // From 1 the counter goes 2, 3, 4, 5, 6 and falls back to 2 when the first
  // record comes up again: after 20 runs, four whole rounds, it stands at 6.
  EXPECT_EQ(ReadFile(kCounterFileName), " 6 \r\n");
  // Each run showed one record on its console, each record four times.
  int shown[5] = {};
  for (int i = 0; i < kRuns; ++i) {
    const std::string output = ReadFile("run" + std::to_string(i) + ".out");
    int found = 0;
    for (int r = 0; r < 5; ++r) {
      if (output.find(kFive[r]) != std::string::npos) {
        ++shown[r];
        ++found;
      }
    }
    EXPECT_EQ(found, 1) << "run " << i << ": " << Escaped(output);
  }
  for (int r = 0; r < 5; ++r) EXPECT_EQ(shown[r], 4) << kFive[r];
  // The display files hold one run's whole bulletin: the last run's, which
  // showed the fifth record. Its console lines are the plain file's box.
  std::string lastBox;
  for (int i = 0; i < kRuns && lastBox.empty(); ++i) {
    const std::string output = ReadFile("run" + std::to_string(i) + ".out");
    if (output.find(kFive[4]) != std::string::npos) lastBox = output;
  }
  EXPECT_EQ(Escaped(ReadFile(kPlainName)), Escaped("\r\n" + lastBox + "\r\n"));
  EXPECT_EQ(ReadFile(kAnsiName).size(), 731u + 117u) << "one quotation line, empty frame lines";
}

TEST(CounterLockTest, ARunWaitsWhileTheCounterFileIsLocked) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  const int holder = open(kCounterFileName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const pid_t run = StartCommand({DICTUMIX_BINARY, kConfigName}, "run.out");
  // However long it is given, the run cannot get past the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(run, &status, WNOHANG), 0);
  EXPECT_EQ(ReadFile(kCounterFileName), " 1 \r\n");
  close(holder);
  EXPECT_EQ(WaitForCommand(run), 0);
  EXPECT_EQ(ReadFile(kCounterFileName), " 2 \r\n");
}

TEST(CounterLockTest, TheLockIsHeldUntilReleased) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  InputRun run;
  LockCounterFile(run.state);
  ASSERT_GE(run.state.CounterLock, 0);
  const int other = open(kCounterFileName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  ReleaseCounterLock(run.state);
  EXPECT_EQ(run.state.CounterLock, -1);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  // Without a counter file there is nothing to lock; its open reports that.
  unlink(kCounterFileName);
  LockCounterFile(run.state);
  EXPECT_EQ(run.state.CounterLock, -1);
}

}  // namespace
}  // namespace dictumix::testing
