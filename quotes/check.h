#ifndef DICTUMIX_QUOTES_CHECK_H_
#define DICTUMIX_QUOTES_CHECK_H_

#include <string>

#include "quotes/program.h"

namespace dictumix::quotes {

// Reads the configuration file `configName`, the files it names and the
// counter file quote1.num as a run reads them, through the same file layer,
// and reports on the standard output every problem as "FILE:LINE: message"
// and what the next run shows ("quote1.num: next run shows record 5 of 36").
// Writes, creates and changes no file. Exit status 0 when every run over
// the set-up completes and shows every record whole, 1 when a problem was
// found.
int RunCheck(const std::string& configName, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_H_
