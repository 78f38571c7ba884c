#ifndef DICTUMIX_QUOTES_CHECK_COUNTER_H_
#define DICTUMIX_QUOTES_CHECK_COUNTER_H_

#include "quotes/check_report.h"
#include "quotes/check_set_up.h"

namespace dictumix::quotes {

// Reads the counter from the open counter file with the run's own number
// reader and reports a counter every run fails on or shows nothing for;
// otherwise notes the record the next run shows ("quote1.num: next run
// shows record 5 of 36") and keeps it in `setUp`.
void CheckCounter(SetUp& setUp, Report& report);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_COUNTER_H_
