#ifndef DICTUMIX_INPUTS_CONFIGURATION_H_
#define DICTUMIX_INPUTS_CONFIGURATION_H_

#include "driver/run_state.h"

namespace dictumix {

// Opens the configuration file named by ConfigName, reads its first ten
// lines into ConfigLines (missing lines stay empty) and copies lines 3 to 8
// into AnsiName ... Subtitle. The file stays open to the end of the run.
void ReadConfiguration(RunState& state);

// Warns of a display file's name (AnsiName, PlainName) with a blank at
// either end, which is part of the name. OpenRunFiles calls it once both
// are open; a run that opens no display file (the preview of
// dictumix-quotes show) calls it so as to warn as a run does.
void WarnOfDisplayFileNames(RunState& state);

// First refuses, with 55, a standard output that is one of the run's
// files (RunState::StandardOutputFile is the configuration file, a display
// file, the quote file or the counter), before anything is written, the
// failure report included. Then opens, in this order, the ANSI file and
// the plain file for writing, their bytes gathered until the regular end
// replaces them whole (SequentialFiles::OpenGathered), the quote file and
// the counter file "quote1.num" for reading, after taking the counter's
// lock. A missing or empty name line fails with a diagnostic about that
// configuration line.
void OpenRunFiles(RunState& state);

}  // namespace dictumix

#endif  // DICTUMIX_INPUTS_CONFIGURATION_H_
