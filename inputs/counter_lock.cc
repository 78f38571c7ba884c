#include "inputs/counter_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "inputs/rotation_counter.h"

namespace dictumix {

void LockCounterFile(RunState& state) {
  if (state.CounterLock >= 0) return;
  int descriptor = open(kCounterFileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return;
  while (flock(descriptor, LOCK_EX) != 0) {
    if (errno != EINTR) {
      // A file system without locks still lets a single run work.
      close(descriptor);
      return;
    }
  }
  state.CounterLock = descriptor;
}

void ReleaseCounterLock(RunState& state) {
  if (state.CounterLock < 0) return;
  close(state.CounterLock);  // closing drops the lock
  state.CounterLock = -1;
}

}  // namespace dictumix
