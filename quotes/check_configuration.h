#ifndef DICTUMIX_QUOTES_CHECK_CONFIGURATION_H_
#define DICTUMIX_QUOTES_CHECK_CONFIGURATION_H_

#include "quotes/check.h"
#include "quotes/check_report.h"

namespace dictumix::quotes {

// Reads the configuration file as a run reads it (ten lines, each tested
// for the end first) into `setUp` and reports the problems of its bytes.
// False when the file cannot be opened, which is reported.
bool ReadConfigurationAsRun(SetUp& setUp, Report& report);

// Reports a header too wide for the frame (every run fails) and a subtitle
// longer than the frame's inside.
void CheckHeaderAndSubtitle(const SetUp& setUp, Report& report);

// Takes the names of lines 3 to 5 into `setUp` and reports each one the
// run's name rule refuses (every run fails) and each one with a blank at
// either end, which a run takes as part of the name.
void CheckNames(SetUp& setUp, Report& report);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_CONFIGURATION_H_
