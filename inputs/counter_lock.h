#ifndef DICTUMIX_INPUTS_COUNTER_LOCK_H_
#define DICTUMIX_INPUTS_COUNTER_LOCK_H_

#include "driver/run_state.h"

namespace dictumix {

// Takes an exclusive lock on the counter file, on a descriptor of its own,
// waiting while another run holds it; a file replaced meanwhile is locked
// afresh. The lock covers the counter only: taken before the counter is
// read, given up as soon as the next counter is stored (SelectQuotation),
// or by the end hooks after a failure before that. Only regular files are
// locked. Does nothing when the file cannot be opened (its own open then
// reports why) or the lock is already held.
void LockCounterFile(RunState& state);

// Gives the lock up; safe to call when none is held.
void ReleaseCounterLock(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_COUNTER_LOCK_H_
