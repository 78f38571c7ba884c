#include "runtime/files/lock_wait.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>

#include <cerrno>

#include "runtime/base/clock.h"

namespace dictumix {

namespace {

// How often the wait's timer rings again after its first ring, for the
// case that the first one came just before the wait began.
constexpr suseconds_t kRingAgainMicroseconds = 10000;

// The flock calls made by WaitForExclusiveLock (one thread).
int callsMade = 0;

int CountedFlock(int descriptor, int operation) {
  ++callsMade;
  return flock(descriptor, operation);
}

// The timer's signal only ends the wait for the lock.
void EndWait(int /*signal*/) {}

// Interrupts a blocking wait of this thread; the handler, the mask and the
// timer are restored when it goes.
class WaitTimer {
 public:
  explicit WaitTimer(std::chrono::milliseconds bound) {
    struct sigaction ring {};
    ring.sa_handler = EndWait;
    sigemptyset(&ring.sa_mask);
    ring.sa_flags = 0;  // no SA_RESTART: the signal ends the wait
    sigaction(SIGALRM, &ring, &oldAction_);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, &oldMask_);
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(bound).count();
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(micro / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micro % 1000000);
    if (micro <= 0) timer.it_value.tv_usec = 1;
    timer.it_interval.tv_usec = kRingAgainMicroseconds;
    setitimer(ITIMER_REAL, &timer, &oldTimer_);
  }
  ~WaitTimer() {
    setitimer(ITIMER_REAL, &oldTimer_, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    sigaction(SIGALRM, &oldAction_, nullptr);
  }
  WaitTimer(const WaitTimer&) = delete;
  WaitTimer& operator=(const WaitTimer&) = delete;

 private:
  struct sigaction oldAction_ {};
  sigset_t oldMask_{};
  itimerval oldTimer_{};
};

}  // namespace

LockWait WaitForExclusiveLock(int descriptor, std::chrono::milliseconds bound, LockTry attempt) {
  if (attempt != LockTry::kWaitAtOnce) {
    if (CountedFlock(descriptor, LOCK_EX | LOCK_NB) == 0) return LockWait::kLocked;
    if (errno != EWOULDBLOCK && errno != EINTR) return LockWait::kNoLocks;
    if (attempt == LockTry::kTryOnly) return LockWait::kTimedOut;
  }
  const long long deadline = MillisecondsNow() + bound.count();
  const WaitTimer timer(bound);
  for (;;) {
    if (CountedFlock(descriptor, LOCK_EX) == 0) return LockWait::kLocked;
    if (errno != EINTR) return LockWait::kNoLocks;
    if (MillisecondsNow() >= deadline) return LockWait::kTimedOut;
  }
}

int LockCallsMade() { return callsMade; }

}  // namespace dictumix
