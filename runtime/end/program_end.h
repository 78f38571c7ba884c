#ifndef DICTUMIX_RUNTIME_END_PROGRAM_END_H_
#define DICTUMIX_RUNTIME_END_PROGRAM_END_H_

#include <functional>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

class Terminal;

// The ends of the process: the regular end and the failure end, the end
// hooks that both run, and the exit status each leaves. Both ends finish
// by writing the diagnostics to the standard error, once the terminal is
// back to normal: first the warnings, in the order they were given, then
// one line for every failure reported, in order. A console output that
// failed during the run (Terminal::OutputFailure) comes last: the regular
// end, its files complete, becomes the failure end of that failure, and
// a failure end for another failure tells it after its own.
class ProgramEnd {
 public:
  // Ends that write to `terminal`; a null terminal (tests, in-process runs)
  // sends the report nowhere and waits for no key. `console` tells whether
  // the streams are redirected. The diagnostics go to `diagnostics`
  // (nowhere when null).
  ProgramEnd(const Console& console, Terminal* terminal, ByteSink* diagnostics = nullptr);

  // Appends `hook` to the routines that every end runs once, in order. A
  // hook that fails is told as a failure; the hooks after it still run.
  void RegisterEndHook(std::function<void()> hook);
  // The regular end: runs the end hooks and puts the terminal back. A failed
  // hook, or else a console output that failed, makes it the failure end of
  // that failure. Returns the exit status.
  int EndProgram();
  // The failure end: the report, the end hooks, the key prompt when both
  // streams are the terminal, the terminal put back. Returns the exit
  // status, the failure number.
  int FailureEnd(const RunTimeError& error);
  // Keeps `warning` (a mistake the run survives) for the end's diagnostics.
  void Warn(Diagnostic warning);
  // From now on the failure end writes no report to the standard output,
  // which is one of the run's own files, so that file keeps its bytes.
  void WithholdReport() { reportWithheld_ = true; }

 private:
  // Runs every hook once, keeping and reporting each one's failure; the
  // first failure, or null.
  const RunTimeError* RunHooks();
  // Writes the warnings and the failures' diagnostics.
  void WriteDiagnostics();
  // Writes the failure report of `error` to the terminal, unless withheld.
  void Report(const RunTimeError& error);
  // The failure of the console's output, kept for the end, or null.
  const RunTimeError* OutputFailure() const;
  // The failure end's last steps for `error`, its files closed: the key
  // prompt when both streams are the terminal, the terminal put back, the
  // diagnostics. Returns the exit status, the failure number.
  int FinishFailure(const RunTimeError& error);

  const Console& console_;
  Terminal* terminal_;
  ByteSink* diagnostics_;
  std::vector<std::function<void()>> hooks_;
  std::vector<RunTimeError> failures_;
  std::vector<Diagnostic> warnings_;
  bool reportWithheld_ = false;  // the standard output is one of the run's files
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_END_PROGRAM_END_H_
