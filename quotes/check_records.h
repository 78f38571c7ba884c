#ifndef DICTUMIX_QUOTES_CHECK_RECORDS_H_
#define DICTUMIX_QUOTES_CHECK_RECORDS_H_

#include "quotes/check_report.h"
#include "quotes/check_set_up.h"

namespace dictumix::quotes {

// Reads every record of the open quote file as a run reads it and reports
// each one the bulletin would not show whole, or whose run fails; counts
// the records into `setUp`.
void CheckRecords(SetUp& setUp, Report& report);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_RECORDS_H_
