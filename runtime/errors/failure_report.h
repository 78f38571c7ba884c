#ifndef DICTUMIX_RUNTIME_ERRORS_FAILURE_REPORT_H_
#define DICTUMIX_RUNTIME_ERRORS_FAILURE_REPORT_H_

#include <string>

#include "runtime/errors/run_time_error.h"

namespace dictumix {

// The exact bytes of the failure report: CR LF, the message, " in ",
// "module ", "DICTUM10", " at address ", SSSS:OOOO in upper-case hex, CR LF.
std::string FailureReport(const RunTimeError& error);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ERRORS_FAILURE_REPORT_H_
