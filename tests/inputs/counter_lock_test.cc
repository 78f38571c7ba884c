#include "inputs/counter_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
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
  // The display files hold one run's whole bulletin. The lock covers the
  // counter only, so the run that replaced them last need not be the one
  // that took the counter last: any run's console lines are the box.
  const std::string plain = ReadFile(kPlainName);
  bool oneRunsBox = false;
  for (int i = 0; i < kRuns && !oneRunsBox; ++i) {
    oneRunsBox = plain == "\r\n" + ReadFile("run" + std::to_string(i) + ".out") + "\r\n";
  }
  EXPECT_TRUE(oneRunsBox) << Escaped(plain);
  EXPECT_EQ(ReadFile(kAnsiName).size(), 731u + 117u) << "one quotation line, empty frame lines";
}

TEST(CounterLockTest, ARunWaitsWhileTheCounterFileIsLocked) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  const int holder = open(kCounterFileName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const pid_t run = StartCommand({DICTUMIX_BINARY, kConfigName}, "run.out");
  EXPECT_TRUE(WaitUntilBlockedOnLock(run, InodeOf(kCounterFileName), 10)) << "the run did not wait for the lock";
  EXPECT_EQ(ReadFile(kCounterFileName), " 1 \r\n");
  close(holder);
  EXPECT_EQ(WaitForCommand(run), 0);
  EXPECT_EQ(ReadFile(kCounterFileName), " 2 \r\n");
}

// A counter file replaced (written anew and renamed over the old one) while
// a run waits for the old one's lock: the run locks the new file, waits for
// whoever holds that, and advances the new counter.
TEST(CounterLockTest, ALockFollowsACounterFileReplacedWhileTheRunWaits) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  const int oldHolder = open(kCounterFileName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(oldHolder, 0);
  ASSERT_EQ(flock(oldHolder, LOCK_EX), 0);
  const ino_t oldFile = InodeOf(kCounterFileName);
  const pid_t run = StartCommand({DICTUMIX_BINARY, kConfigName}, "run.out");
  ASSERT_TRUE(WaitUntilBlockedOnLock(run, oldFile, 10)) << "the run did not wait for the old file's lock";

  // The replacement is locked by its writer until the test lets it go.
  WriteFile("replacement.num", " 3 \r\n");
  const int newHolder = open("replacement.num", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(newHolder, 0);
  ASSERT_EQ(flock(newHolder, LOCK_EX), 0);
  ASSERT_EQ(rename("replacement.num", kCounterFileName), 0);
  const ino_t newFile = InodeOf(kCounterFileName);
  ASSERT_NE(newFile, oldFile);
  close(oldHolder);

  EXPECT_TRUE(WaitUntilBlockedOnLock(run, newFile, 10))
      << "the run went on with the old file's lock, which guards nothing";
  EXPECT_EQ(ReadFile(kCounterFileName), " 3 \r\n");
  close(newHolder);
  EXPECT_EQ(WaitForCommand(run), 0);
  EXPECT_EQ(ReadFile(kCounterFileName), " 4 \r\n");
  EXPECT_NE(ReadFile("run.out").find(kFive[2]), std::string::npos) << Escaped(ReadFile("run.out"));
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

// A counter file that is a link planted by another user in a shared
// directory is neither locked nor read: a lock held on what it leads to
// does not hold the run up, which fails with 75.
TEST(CounterLockTest, APlantedCounterLinkIsNotLocked) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  ASSERT_EQ(mkdir("private", 0755), 0);
  WriteFile("private/held", " 3 \r\n");
  const int holder = open("private/held", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ASSERT_EQ(unlink(kCounterFileName), 0);
  ASSERT_EQ(symlink("private/held", kCounterFileName), 0);
  ASSERT_EQ(lchown(kCounterFileName, 65534, 65534), 0);
  ASSERT_EQ(chmod(directory.Path().c_str(), 01777), 0);
  const RunResult result = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, kConfigName});
  close(holder);
  EXPECT_EQ(result.exitStatus, 75) << "124 means it waited for the lock: " << Escaped(result.output);
  EXPECT_EQ(ReadFile("private/held"), " 3 \r\n");
}

}  // namespace
}  // namespace dictumix::testing
