#ifndef DICTUMIX_DRIVER_PROGRAM_H_
#define DICTUMIX_DRIVER_PROGRAM_H_

#include <string>
#include <vector>

#include "driver/run_state.h"
#include "runtime/lines/text.h"

namespace dictumix {

inline constexpr char kVersionLine[] = "DICTUMIX.EXE  version 1.0";

// The eleven lines, to the console.
void PrintUsage(RunState& state);

// One run over the command tail: the exit status of the regular end; a
// failure leaves as RunTimeError.
int MainSequence(RunState& state, const Text& tail);

// A run drawing record `record` (from 1) of the quote file `configName`
// names, exactly as a run draws it on the console and with its warnings,
// but touching no display file (their numbers are discarded ones) and not
// the counter file. A record past the end is 62.
int PreviewSequence(RunState& state, const Text& configName, int record);

// PreviewSequence as RunProgram runs the program; the exit status.
int RunPreview(const Text& configName, int record, int inputFd, int outputFd, int errorFd);

// One whole run (the arguments without the program's name), closed
// standard streams opened on /dev/null first; the exit status.
int RunProgram(const std::vector<std::string>& arguments, int inputFd, int outputFd);

}  // namespace dictumix

#endif  // DICTUMIX_DRIVER_PROGRAM_H_
