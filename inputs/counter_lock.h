#ifndef DICTUMIX_INPUTS_COUNTER_LOCK_H_
#define DICTUMIX_INPUTS_COUNTER_LOCK_H_

#include <chrono>

#include "driver/run_state.h"

namespace dictumix {

// A run holds the counter's lock for a few system calls only, so a wait
// this long means another program or a stopped run holds it.
inline constexpr std::chrono::milliseconds kCounterLockWait{3000};

// Locks the counter file on a descriptor of its own, waiting at most
// kCounterLockWait; a file replaced meanwhile is locked afresh. Still held
// after that: failure 70, naming the holders where /proc/locks shows them.
// Nothing when the file cannot be opened (its own open then says why), is
// not regular, offers no locks, or is locked already.
void LockCounterFile(RunState& state);

// Safe to call when none is held.
void ReleaseCounterLock(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_COUNTER_LOCK_H_
