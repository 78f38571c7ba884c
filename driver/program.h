#ifndef DICTUMIX_DRIVER_PROGRAM_H_
#define DICTUMIX_DRIVER_PROGRAM_H_

#include <string>
#include <vector>

#include "driver/run_state.h"
#include "runtime/lines/text.h"

namespace dictumix {

// The usage banner's second line.
inline constexpr char kVersionLine[] = "DICTUMIX.EXE  version 1.0";

// Writes the eleven lines of the usage banner to the console.
void PrintUsage(RunState& state);

// The main sequence of one run over the command tail `tail`: palette,
// command line, usage or configuration, run files, selection, attribution,
// frame strings, bulletin, end. Returns the exit status of the regular end;
// a failure leaves as RunTimeError.
int MainSequence(RunState& state, const Text& tail);

// The main sequence of a run with the files' side switched off, drawing
// record `record` (from 1) of the quote file that the configuration file
// `configName` names: palette, configuration, the quote file read up to
// that record, attribution, frame strings, bulletin, end, exactly as a run
// draws them on the console, and with the warnings of a run showing that
// record, in the run's order (the configuration, the display files' names,
// the record, the drawing). No display file is opened and the counter file
// is neither read nor written: the display files' numbers are discarded
// ones (SequentialFiles::OpenDiscarded), which take what the drawing sends
// them and keep nothing. A record past the end of the quote file is 62, as
// a run reading it would be.
int PreviewSequence(RunState& state, const Text& configName, int record);

// A preview run (PreviewSequence) on the services of RunServices, on the
// terminal behind `inputFd` and `outputFd` and with the diagnostics on
// `errorFd`, as RunProgram runs the program. Returns the exit status.
int RunPreview(const Text& configName, int record, int inputFd, int outputFd, int errorFd);

// One whole run of the program on the process's arguments (without the
// program's name) and standard streams: the standard streams that are
// closed opened on /dev/null, then the main sequence on the services of
// RunServices, ended by the regular or the failure end. Returns the exit
// status.
int RunProgram(const std::vector<std::string>& arguments, int inputFd, int outputFd);

}  // namespace dictumix

#endif  // DICTUMIX_DRIVER_PROGRAM_H_
