#ifndef DICTUMIX_QUOTES_SHOW_H_
#define DICTUMIX_QUOTES_SHOW_H_

#include <optional>
#include <string>

#include "quotes/program.h"

namespace dictumix::quotes {

// Draws record `record` of the set-up of `configName` (without one, the
// record the next run shows, by the counter) exactly as a run of dictumix
// over it would: on a terminal as the run draws it, redirected the same
// bytes as the run's standard output, and on the standard error that run's
// warnings as it gives them (check's other warnings, such as UTF-8 text in
// a record, are check's alone). Changes no file and makes none; with
// `record` the counter file is not even looked at. First the set-up and
// the records up to the one shown are checked as a run reads them
// (CheckSetUp), at about the cost of that run: a problem a run over them
// fails on is reported on the standard error as check reports it, and
// nothing is drawn (1); so is a record past the end of the quote file,
// with the file's number of records, and a counter that shows no record.
// Otherwise the exit status is the run's.
int RunShow(const std::string& configName, std::optional<int> record, const Streams& streams);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_SHOW_H_
