#ifndef DICTUMIX_QUOTES_CHECK_COUNTER_H_
#define DICTUMIX_QUOTES_CHECK_COUNTER_H_

#include <optional>

#include "quotes/check.h"
#include "quotes/check_report.h"

namespace dictumix::quotes {

// Reads the counter from the open counter file with the run's own number
// reader: reports a counter every run fails on, in the run's reason, and
// warns of one that shows no quotation (no digit, 0 or less), in the run's
// words. The counter when a run shows a record by it, otherwise none.
std::optional<int> ReadCounterAsRun(SetUp& setUp, Report& report);

// For the counter `counter` and the record `shown` it selects: reports a
// counter whose next value does not fit (every run fails), or keeps
// `shown` as the record the next run shows.
void JudgeSelection(SetUp& setUp, Report& report, int counter, int shown);

// ReadCounterAsRun over a quote file read to its end, then the selection
// judged and noted ("quote1.num: next run shows record 5 of 36").
void CheckCounter(SetUp& setUp, Report& report);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_COUNTER_H_
