#ifndef DICTUMIX_INPUTS_CONFIGURATION_H_
#define DICTUMIX_INPUTS_CONFIGURATION_H_

#include "driver/run_state.h"

namespace dictumix {

// Reads the first ten lines of ConfigName (missing ones stay empty) and
// lines 3 to 8 into AnsiName ... Subtitle; the file stays open to the end.
void ReadConfiguration(RunState& state);

// Warns of a blank at either end of AnsiName or PlainName; also for a
// stage that opens no display file (show's preview).
void WarnOfDisplayFileNames(RunState& state);

// Refuses (55) a standard output that is one of the run's files before
// anything is written; then opens the display files gathered, and the quote
// file and the counter (after its lock) for reading. A missing or empty
// name line fails naming that configuration line.
void OpenRunFiles(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_CONFIGURATION_H_
