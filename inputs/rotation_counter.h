#ifndef DICTUMIX_INPUTS_ROTATION_COUNTER_H_
#define DICTUMIX_INPUTS_ROTATION_COUNTER_H_

#include "driver/run_state.h"

namespace dictumix {

// Always in the current directory.
inline constexpr char kCounterFileName[] = "quote1.num";

FileRole CounterFileRole();

// Selects QuoteRecord (and QuoteRecordLine) by the counter and stores the
// next counter, whole or not at all; each value is taken by one run. Where
// the lock is free at once the counter is read once, under it; otherwise a
// guess read without it is checked under it and the walk goes on, so no
// run is sent back and at most two flock calls go to the counter. A
// failure leaves the counter file as it was; a successor of 32767 that
// does not fit is 6 "Overflow".
void SelectQuotation(RunState& state);

// Warns of what the bulletin shows as garbage or hides in QuoteRecord (a
// bare LF, an empty record, text after the attribution), at QuoteName line
// QuoteRecordLine. For a stage that draws a record it read itself (show's
// preview), too. Reads no file.
void WarnOfRecord(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_ROTATION_COUNTER_H_
