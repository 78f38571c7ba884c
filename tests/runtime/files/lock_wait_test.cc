#include "runtime/files/lock_wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::InodeOf;
using testing::ScratchDirectory;
using testing::WaitUntilBlockedOnLock;
using testing::WriteFile;

// Two open file descriptions of one file in the current directory: their
// flocks exclude each other, within one process too.
struct TwoOpenings {
  TwoOpenings() {
    WriteFile("locked", "x");
    first = open("locked", O_RDONLY | O_CLOEXEC);
    second = open("locked", O_RDONLY | O_CLOEXEC);
  }
  ~TwoOpenings() {
    close(first);
    close(second);
  }
  TwoOpenings(const TwoOpenings&) = delete;
  TwoOpenings& operator=(const TwoOpenings&) = delete;
  int first = -1;   // one opening of the file
  int second = -1;  // another
};

TEST(LockWaitTest, AFreeLockIsTakenAtOnce) {
  ScratchDirectory directory;
  TwoOpenings file;
  EXPECT_EQ(WaitForExclusiveLock(file.first, std::chrono::milliseconds(0)), LockWait::kLocked);
  EXPECT_NE(flock(file.second, LOCK_EX | LOCK_NB), 0) << "the lock is not held";
  EXPECT_EQ(WaitForExclusiveLock(-1, std::chrono::milliseconds(100)), LockWait::kNoLocks);
}

// A try alone makes one flock call and never waits, however long the bound:
// a lock held by another is kTimedOut at once, a free one is taken.
TEST(LockWaitTest, ATryAloneMakesOneCallAndNeverWaits) {
  ScratchDirectory directory;
  TwoOpenings file;
  ASSERT_EQ(flock(file.first, LOCK_SH), 0);
  const int before = LockCallsMade();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForExclusiveLock(file.second, std::chrono::hours(1), LockTry::kTryOnly), LockWait::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(LockCallsMade(), before + 1);
  ASSERT_EQ(flock(file.first, LOCK_UN), 0);
  EXPECT_EQ(WaitForExclusiveLock(file.second, std::chrono::hours(1), LockTry::kTryOnly), LockWait::kLocked);
  EXPECT_EQ(LockCallsMade(), before + 2);
  EXPECT_NE(flock(file.first, LOCK_EX | LOCK_NB), 0) << "the lock is not held";
}

void CountRing(int /*signal*/) {}

// A lock held by another all the time: the wait ends after its bound, and
// leaves the program's own alarm as it found it: the handler, the signal
// blocked, the timer running.
TEST(LockWaitTest, AHeldLockEndsTheWaitAfterTheBoundAndTheAlarmIsAsBefore) {
  ScratchDirectory directory;
  TwoOpenings file;
  ASSERT_EQ(flock(file.first, LOCK_SH), 0);
  struct sigaction own {};
  own.sa_handler = CountRing;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGALRM, &own, &before), 0);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigset_t maskBefore;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &alarm, &maskBefore), 0);
  itimerval programs{};
  programs.it_value.tv_sec = 100;
  ASSERT_EQ(setitimer(ITIMER_REAL, &programs, nullptr), 0);

  constexpr std::chrono::milliseconds kBound{200};
  const auto start = std::chrono::steady_clock::now();
  const LockWait wait = WaitForExclusiveLock(file.second, kBound);
  const auto took = std::chrono::steady_clock::now() - start;

  itimerval after{};
  getitimer(ITIMER_REAL, &after);
  struct sigaction handlerAfter {};
  sigaction(SIGALRM, nullptr, &handlerAfter);
  sigset_t maskAfter;
  sigprocmask(SIG_BLOCK, nullptr, &maskAfter);
  // The test's own settings go before anything is judged.
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
  sigaction(SIGALRM, &before, nullptr);

  EXPECT_EQ(wait, LockWait::kTimedOut);
  EXPECT_GE(took, kBound);
  EXPECT_GT(after.it_value.tv_sec, 90) << "the program's timer was not given back";
  EXPECT_EQ(handlerAfter.sa_handler, CountRing);
  EXPECT_EQ(sigismember(&maskAfter, SIGALRM), 1);
}

// A lock given up while another process waits for it passes on to that
// process at once, long before its bound.
TEST(LockWaitTest, ALockGivenUpPassesToTheWaiter) {
  ScratchDirectory directory;
  WriteFile("locked", "x");
  const int held = open("locked", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const pid_t waiter = fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    close(held);  // the lock stays with the test's own descriptor
    const int fd = open("locked", O_RDONLY | O_CLOEXEC);
    const LockWait wait = WaitForExclusiveLock(fd, std::chrono::seconds(20));
    _exit(wait == LockWait::kLocked ? 0 : 1 + static_cast<int>(wait));
  }
  EXPECT_TRUE(WaitUntilBlockedOnLock(waiter, InodeOf("locked"), 10)) << "the waiter did not wait in the queue";
  close(held);
  int status = -1;
  ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 + the wait's outcome";
}

}  // namespace
}  // namespace dictumix
