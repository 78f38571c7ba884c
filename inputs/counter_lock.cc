#include "inputs/counter_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "inputs/rotation_counter.h"
#include "runtime/file_name.h"

namespace dictumix {

namespace {

// Waits for an exclusive lock on `descriptor`. False when the file system
// offers no locks.
bool WaitForLock(int descriptor) {
  while (flock(descriptor, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// True when the counter file's name still leads to the file `held` (the
// status of the locked descriptor), that is, nobody replaced the file
// while this run waited.
bool StillTheCounterFile(const struct stat& held) {
  struct stat named {};
  if (stat(kCounterFileName, &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

void LockCounterFile(RunState& state) {
  if (state.CounterLock >= 0) return;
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
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || !WaitForLock(descriptor)) {
      // Without a lock a single run still works.
      close(descriptor);
      return;
    }
    if (StillTheCounterFile(info)) {
      state.CounterLock = descriptor;
      return;
    }
    // The file was replaced (or removed) while this run waited: a lock on
    // the old one guards nothing, so lock whatever the name now leads to.
    close(descriptor);
  }
}

void ReleaseCounterLock(RunState& state) {
  if (state.CounterLock < 0) return;
  close(state.CounterLock);  // closing drops the lock
  state.CounterLock = -1;
}

}  // namespace dictumix
