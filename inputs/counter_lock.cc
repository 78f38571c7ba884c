#include "inputs/counter_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "inputs/rotation_counter.h"
#include "runtime/clock.h"
#include "runtime/shared_directory.h"

namespace dictumix {

namespace {

// Where a counter's lock that another process keeps is given up on.
constexpr FailureLocation kCounterLockLocation{segment::kInputs, 0x0220};

// How often the wait's timer rings again after its first ring, for the
// case that the first one came just before the wait began.
constexpr suseconds_t kRingAgainMicroseconds = 10000;

enum class LockWait { kLocked, kNoLocks, kTimedOut };

// The timer's signal only ends the wait for the lock.
void EndWait(int /*signal*/) {}

// A timer that interrupts a blocking wait of this thread (SIGALRM, without
// restarting the call) first after `bound`, then every
// kRingAgainMicroseconds; the signal's handler, the process's mask and the
// real-time timer are as before once it goes.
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

// Waits at most `bound` for an exclusive lock on `descriptor`, in the
// system's own queue of waiters, so a lock given up passes on at once.
LockWait WaitForLock(int descriptor, std::chrono::milliseconds bound) {
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return LockWait::kLocked;
  if (errno != EWOULDBLOCK && errno != EINTR) return LockWait::kNoLocks;
  const long long deadline = MillisecondsNow() + bound.count();
  const WaitTimer timer(bound);
  for (;;) {
    if (flock(descriptor, LOCK_EX) == 0) return LockWait::kLocked;
    if (errno != EINTR) return LockWait::kNoLocks;
    if (MillisecondsNow() >= deadline) return LockWait::kTimedOut;
  }
}

// True when the counter file's name still leads to the file `held` (the
// status of the locked descriptor), that is, nobody replaced the file
// while this run waited.
bool StillTheCounterFile(const struct stat& held) {
  struct stat named {};
  if (stat(kCounterFileName, &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The processes that /proc/locks shows holding a lock on the file `file`
// (matched by its device and inode), as "process PID (COMMAND)", at most a
// few; none where the system does not show them.
std::vector<std::string> LockHolders(const struct stat& file) {
  std::vector<std::string> holders;
  std::ifstream locks("/proc/locks");
  constexpr std::size_t kMostNamed = 4;
  for (std::string line; holders.size() < kMostNamed && std::getline(locks, line);) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line
    // has "->" after its number.
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t end = std::min(line.find(' ', at), line.size());
      words.push_back(line.substr(at, end - at));
      at = end;
    }
    if (words.size() < 6 || words[1] == "->") continue;
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(words[5].c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (makedev(major, minor) != file.st_dev || inode != file.st_ino) continue;
    const std::string& pid = words[4];
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == "0") continue;
    std::string command;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::getline(comm, command);
    std::string holder = "process " + pid + (command.empty() ? "" : " (" + command + ")");
    if (std::find(holders.begin(), holders.end(), holder) == holders.end()) holders.push_back(std::move(holder));
  }
  return holders;
}

// Failure 70 for the counter file `file`, locked by others for all of
// kCounterLockWait.
RunTimeError LockedByAnother(const struct stat& file) {
  static_assert(kCounterLockWait.count() % 1000 == 0, "the diagnostic says whole seconds");
  return RunTimeError::With(failure::kPermissionDenied, kCounterLockLocation, [&] {
    std::string what = "the counter file stayed locked for " + std::to_string(kCounterLockWait.count() / 1000) +
                       " seconds, the longest a run waits for its lock, by ";
    const std::vector<std::string> holders = LockHolders(file);
    if (holders.empty()) what += "another process";
    for (std::size_t i = 0; i < holders.size(); ++i) what += (i == 0 ? "" : ", ") + holders[i];
    what += "; a run holds the lock only while it reads and writes the counter";
    return Diagnostic{.subject = kCounterFileName, .what = std::move(what)};
  });
}

}  // namespace

void LockCounterFile(RunState& state) {
  if (state.CounterLock >= 0) return;
  const long long deadline = MillisecondsNow() + kCounterLockWait.count();
  for (;;) {
    // A link or FIFO planted by another user in a shared directory is not
    // locked (a lock held on its target would hold the run up): the
    // counter file's own open refuses it.
    if (FollowLastStep(kCounterFileName).refused) return;
    // Non-blocking open, so a FIFO or device of that name cannot hold the
    // run up here; the lock itself is taken on regular files only.
    int descriptor = open(kCounterFileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return;  // the counter file's own open reports why
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(descriptor);
      return;
    }
    const std::chrono::milliseconds left(std::max(deadline - MillisecondsNow(), 0LL));
    const LockWait wait = WaitForLock(descriptor, left);
    if (wait == LockWait::kNoLocks) {
      // Without a lock a single run still works.
      close(descriptor);
      return;
    }
    if (wait == LockWait::kTimedOut) {
      close(descriptor);
      throw LockedByAnother(info);
    }
    if (StillTheCounterFile(info)) {
      state.CounterLock = descriptor;
      return;
    }
    // The file was replaced (or removed) while this run waited: a lock on
    // the old one guards nothing, so lock whatever the name now leads to,
    // within what is left of the wait.
    close(descriptor);
  }
}

void ReleaseCounterLock(RunState& state) {
  if (state.CounterLock < 0) return;
  close(state.CounterLock);  // closing drops the lock
  state.CounterLock = -1;
}

}  // namespace dictumix
