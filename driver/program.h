#ifndef DICTUMIX_DRIVER_PROGRAM_H_
#define DICTUMIX_DRIVER_PROGRAM_H_

#include <string>
#include <vector>

#include "driver/run_state.h"
#include "runtime/text.h"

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

// One whole run of the program on the process's arguments (without the
// program's name) and standard streams: the standard streams that are
// closed opened on /dev/null, then the main sequence on the services of
// RunServices, ended by the regular or the failure end. Returns the exit
// status.
int RunProgram(const std::vector<std::string>& arguments, int inputFd, int outputFd);

}  // namespace dictumix

#endif  // DICTUMIX_DRIVER_PROGRAM_H_
