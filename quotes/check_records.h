#ifndef DICTUMIX_QUOTES_CHECK_RECORDS_H_
#define DICTUMIX_QUOTES_CHECK_RECORDS_H_

#include "quotes/check.h"
#include "quotes/check_report.h"

namespace dictumix::quotes {

// Reads every record of the open quote file as a run reads it, reports
// each one whose run fails and warns of each one a run shows with a
// warning or not whole, at the line where an editor shows it; counts the
// records into `setUp`.
void CheckRecords(SetUp& setUp, Report& report);

// Reads the open quote file, which stands at its start, as a run showing
// record `record` reads it: the records before it passed over with the run's own
// failures, record `record` read and judged as CheckRecords judges it, at
// the line the run names it (its number). False when the file ends before
// it or a record cannot be read (reported); at the end, `setUp.records`
// holds the file's records and `setUp.allRead` is true.
bool CheckRecordAsRun(SetUp& setUp, Report& report, int record);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_RECORDS_H_
