#include "inputs/counter_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inputs/rotation_counter.h"
#include "runtime/base/clock.h"
#include "runtime/files/lock_holders.h"
#include "runtime/files/lock_wait.h"
#include "runtime/paths/shared_directory.h"

namespace dictumix {

namespace {

// Where a counter's lock that another process keeps is given up on.
constexpr FailureLocation kCounterLockLocation{segment::kInputs, 0x0220};

// True when the counter file's name still leads to the file `held` (the
// status of the locked descriptor), that is, nobody replaced the file
// while this run waited.
bool StillTheCounterFile(const struct stat& held) {
  struct stat named {};
  if (stat(kCounterFileName, &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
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
    const LockWait wait = WaitForExclusiveLock(descriptor, left);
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
