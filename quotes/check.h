#ifndef DICTUMIX_QUOTES_CHECK_H_
#define DICTUMIX_QUOTES_CHECK_H_

#include <string>

#include "quotes/check_report.h"
#include "quotes/check_set_up.h"
#include "quotes/program.h"

namespace dictumix::quotes {

// Judges the set-up of the configuration file `setUp.config` by the run's
// rules, step by step: the configuration as a run reads it, the header and
// the subtitle, the names of the run's files, the display files, the quote
// file and the counter file opened for reading, two names for one file,
// every record, the counter and the record it selects. Writes, creates and
// changes no file. Every problem goes into `report`.
void CheckSetUp(SetUp& setUp, Report& report);

// Checks the set-up of `configName` (CheckSetUp) and writes the report to
// the standard output: every problem as "FILE:LINE: message", then what the
// next run shows ("quote1.num: next run shows record 5 of 36"). Exit status
// 0 when every run over the set-up completes and shows every record whole,
// 1 when a problem was found.
int RunCheck(const std::string& configName, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_H_
