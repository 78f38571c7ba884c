#ifndef DICTUMIX_INPUTS_ROTATION_COUNTER_H_
#define DICTUMIX_INPUTS_ROTATION_COUNTER_H_

#include "driver/run_state.h"

namespace dictumix {

// The counter file's name, always in the current directory.
inline constexpr char kCounterFileName[] = "quote1.num";

// What the counter file is to the run, for the diagnostics of its failures.
FileRole CounterFileRole();

// Reads the counter and gives up the counter's lock (LockCounterFile),
// selects QuoteRecord from the quote file (starting again at its first
// record at each end), then, under the lock again, reads the counter once
// more: when another run has moved it on meanwhile, the selection is made
// again for the value found. Then closes the counter file, opens it again
// for writing, writes NextCounterValue, closes it and gives up the lock.
// So each counter value is taken by one run, and no run holds the lock
// while it reads the quote file. A counter of 32767 is counted like any
// other; when its successor would not fit (the record shown is not the
// first), the run fails with 6 "Overflow" and the counter file keeps its
// value.
// QuoteRecordLine is the selected record's line in the quote file.
void SelectQuotation(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_ROTATION_COUNTER_H_
