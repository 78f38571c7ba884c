#ifndef DICTUMIX_QUOTES_CHECK_SHARED_ROTATION_H_
#define DICTUMIX_QUOTES_CHECK_SHARED_ROTATION_H_

#include "quotes/check.h"
#include "quotes/check_report.h"

namespace dictumix::quotes {

// Warns of each file that every run writes (the counter and both display
// files) lying in a directory others may write to, where those others
// cannot write it: a file the directory's group (or, in a world-writable
// directory, everybody) may not write, or a display file still to be made
// that this user's first run would make so. Runs of other members then fail
// with 75. Only where this user's run can write it: a file this user's run
// cannot write is already a problem (CheckDisplayFiles, OpenQuoteAndCounter).
void CheckSharedRotation(const SetUp& setUp, Report& report);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_SHARED_ROTATION_H_
