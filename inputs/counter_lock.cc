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
#include "runtime/base/system_calls.h"
#include "runtime/paths/file_opening.h"

namespace dictumix {

namespace {

// Where a counter's lock that another process keeps is given up on.
constexpr FailureLocation kCounterLockLocation{segment::kInputs, 0x0220};

// Nobody replaced the file `held` while this run waited.
bool StillTheCounterFile(const FilePlace& place, const struct stat& held) {
  struct stat named {};
  if (fstatat(place.Directory(), place.Name().c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Under the shared-directory rule, so a planted link is never locked, and
// without blocking, so a FIFO or device cannot hold the run up here. -1
// leaves the reason to the counter file's own open.
int OpenForTheLock(struct stat& status, FilePlace& place) {
  try {
    const FailureSubject subject{.name = kCounterFileName};
    return OpenFollowingSafely(kCounterFileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, OpenAtRetrying,
                               kCounterLockLocation, subject, status, &place);
  } catch (const RunTimeError&) {
    return -1;
  }
}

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

CounterLockTry TryCounterLock(RunState& state, struct stat& locked) {
  if (state.CounterLock >= 0) return CounterLockTry::kNone;
  FilePlace place;
  const int descriptor = OpenForTheLock(locked, place);
  if (descriptor < 0) return CounterLockTry::kNone;
  if (!S_ISREG(locked.st_mode)) {
    close(descriptor);
    return CounterLockTry::kNone;
  }
  // One flock call; a lock held by another is waited for later, at once.
  const LockWait wait = WaitForExclusiveLock(descriptor, std::chrono::milliseconds(0), LockTry::kTryOnly);
  if (wait == LockWait::kNoLocks) {
    close(descriptor);
    return CounterLockTry::kNone;
  }
  if (wait == LockWait::kLocked && StillTheCounterFile(place, locked)) {
    state.CounterLock = descriptor;
    return CounterLockTry::kHeld;
  }
  close(descriptor);
  return CounterLockTry::kBusy;
}

void LockCounterFile(RunState& state, LockTry first) {
  if (state.CounterLock >= 0) return;
  const long long deadline = MillisecondsNow() + kCounterLockWait.count();
  LockTry attempt = first;
  for (;;) {
    struct stat info {};
    FilePlace place;
    const int descriptor = OpenForTheLock(info, place);
    if (descriptor < 0) return;
    // The lock itself is taken on regular files only.
    if (!S_ISREG(info.st_mode)) {
      close(descriptor);
      return;
    }
    const std::chrono::milliseconds left(std::max(deadline - MillisecondsNow(), 0LL));
    const LockWait wait = WaitForExclusiveLock(descriptor, left, attempt);
    if (wait == LockWait::kNoLocks) {
      // Without a lock a single run still works.
      close(descriptor);
      return;
    }
    if (wait == LockWait::kTimedOut) {
      close(descriptor);
      throw LockedByAnother(info);
    }
    if (StillTheCounterFile(place, info)) {
      state.CounterLock = descriptor;
      return;
    }
    // The file was replaced (or removed) while this run waited: a lock on
    // the old one guards nothing, so lock whatever the name now leads to,
    // within what is left of the wait, in one flock call.
    close(descriptor);
    attempt = LockTry::kWaitAtOnce;
  }
}

void ReleaseCounterLock(RunState& state) {
  if (state.CounterLock < 0) return;
  close(state.CounterLock);  // closing drops the lock
  state.CounterLock = -1;
}

}  // namespace dictumix
