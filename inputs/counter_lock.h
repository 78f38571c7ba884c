#ifndef DICTUMIX_INPUTS_COUNTER_LOCK_H_
#define DICTUMIX_INPUTS_COUNTER_LOCK_H_

#include <sys/stat.h>

#include <chrono>

#include "driver/run_state.h"
#include "runtime/files/lock_wait.h"

namespace dictumix {

// A run holds the counter's lock for a few system calls only, so a wait
// this long means another program or a stopped run holds it.
inline constexpr std::chrono::milliseconds kCounterLockWait{3000};

// Locks the counter file on a descriptor of its own, waiting at most
// kCounterLockWait; a file replaced meanwhile is locked afresh. Still held
// after that: failure 70, naming the holders where /proc/locks shows them.
// Nothing when the file cannot be opened (its own open then says why), is
// not regular, offers no locks, or is locked already. `first` is how the
// first flock call goes; after a failed TryCounterLock it waits at once.
void LockCounterFile(RunState& state, LockTry first = LockTry::kTryFirst);

// How TryCounterLock ended.
enum class CounterLockTry {
  kHeld,  // the run holds the lock now
  kBusy,  // another holds it, or the file was replaced under the try
  kNone,  // no lock to take: as where LockCounterFile does nothing
};

// Opens the counter file as LockCounterFile does and tries its lock once,
// in one flock call, without waiting. kHeld: state.CounterLock holds it and
// `locked` is the status of the file locked, still the counter file.
CounterLockTry TryCounterLock(RunState& state, struct stat& locked);

// Safe to call when none is held.
void ReleaseCounterLock(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_COUNTER_LOCK_H_
