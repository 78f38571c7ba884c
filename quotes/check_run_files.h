#ifndef DICTUMIX_QUOTES_CHECK_RUN_FILES_H_
#define DICTUMIX_QUOTES_CHECK_RUN_FILES_H_

#include "quotes/check_report.h"
#include "quotes/check_set_up.h"

namespace dictumix::quotes {

// Reports each display file a run could not write, without opening it.
void CheckDisplayFiles(const SetUp& setUp, Report& report);

// Opens the quote file and the counter file for reading, as a run opens
// them, into `setUp`, and reports each one that cannot be opened and a
// counter file a run could not write.
void OpenQuoteAndCounter(SetUp& setUp, Report& report);

// Reports every two of the run's files that are one file, with what a run
// does about it.
void CheckSameFiles(const SetUp& setUp, Report& report);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_RUN_FILES_H_
