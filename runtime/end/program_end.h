#ifndef DICTUMIX_RUNTIME_END_PROGRAM_END_H_
#define DICTUMIX_RUNTIME_END_PROGRAM_END_H_

#include <functional>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

class Terminal;

// The regular end and the failure end, the end hooks both run, and the
// exit status each leaves. Both write the diagnostics once the terminal is
// back to normal: the warnings, then each failure in order. A console
// output that failed during the run comes last: it turns the regular end
// into its failure end.
class ProgramEnd {
 public:
  // A null terminal (tests, in-process runs) gets no report and waits for
  // no key; null `diagnostics` sends them nowhere.
  ProgramEnd(const Console& console, Terminal* terminal, ByteSink* diagnostics = nullptr);

  // Every end runs each hook once, in order; one that fails is a failure,
  // and the hooks after it still run.
  void RegisterEndHook(std::function<void()> hook);
  // Runs the hooks and puts the terminal back; a failed hook, or else a
  // failed console output, makes it that failure's end. The exit status.
  int EndProgram();
  // The report, the hooks, the key prompt when both streams are the
  // terminal, the terminal put back. The exit status: the failure number.
  int FailureEnd(const RunTimeError& error);
  // A mistake the run survives, for the end's diagnostics.
  void Warn(Diagnostic warning);
  // The standard output is one of the run's files: it must keep its bytes.
  void WithholdReport() { reportWithheld_ = true; }

 private:
  // The first failure, or null.
  const RunTimeError* RunHooks();
  void WriteDiagnostics();
  void Report(const RunTimeError& error);
  const RunTimeError* OutputFailure() const;
  // Its files closed: the key prompt, the terminal put back, the diagnostics.
  int FinishFailure(const RunTimeError& error);

  const Console& console_;
  Terminal* terminal_;
  ByteSink* diagnostics_;
  std::vector<std::function<void()>> hooks_;
  std::vector<RunTimeError> failures_;
  std::vector<Diagnostic> warnings_;
  bool reportWithheld_ = false;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_END_PROGRAM_END_H_
