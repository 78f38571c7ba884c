#ifndef DICTUMIX_INPUTS_ROTATION_COUNTER_H_
#define DICTUMIX_INPUTS_ROTATION_COUNTER_H_

#include "driver/run_state.h"

namespace dictumix {

// Always in the current directory.
inline constexpr char kCounterFileName[] = "quote1.num";

FileRole CounterFileRole();

// Selects QuoteRecord from the quote file by the counter (starting again
// at the first record at each end) and stores NextCounterValue, whole or
// not at all, before it gives the counter's lock up. Where the lock is free
// at once, the counter is read once, under it, and the walk runs under it.
// Otherwise the counter is read without the lock and the walk goes to the
// record it names; then, under the lock (LockCounterFile), the counter is
// read again and the walk goes on to the record of the value found when
// another run moved it meanwhile. So each counter value is taken by one
// run, a run is never sent back to wait again, at most two flock calls go
// to the counter, and a run that stalls on its quote file holds no other
// beyond kCounterLockWait. Every failure here leaves the counter file as it was.
// A counter of 32767 is counted like any other; when its successor would
// not fit (the record shown is not the first), the run fails with 6
// "Overflow". QuoteRecordLine is the selected record's line in the quote file.
void SelectQuotation(RunState& state);

// Warns of what the bulletin shows as garbage or hides in QuoteRecord (a
// bare LF, an empty record, text after the attribution), at QuoteName line
// QuoteRecordLine. For a stage that draws a record it read itself (show's
// preview), too. Reads no file.
void WarnOfRecord(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_ROTATION_COUNTER_H_
