#ifndef DICTUMIX_RUNTIME_PROGRAM_END_H_
#define DICTUMIX_RUNTIME_PROGRAM_END_H_

#include <functional>
#include <vector>

#include "runtime/console.h"
#include "runtime/run_time_error.h"

namespace dictumix {

class Terminal;

// The ends of the process: the regular end and the failure end, the end
// hooks that both run, and the exit status each leaves.
class ProgramEnd {
 public:
  // Ends that write to `terminal`; a null terminal (tests, in-process runs)
  // sends the report nowhere and waits for no key. `console` tells whether
  // the streams are redirected.
  ProgramEnd(const Console& console, Terminal* terminal);

  // Appends `hook` to the routines that every end runs once, in order.
  void RegisterEndHook(std::function<void()> hook);
  // The regular end: runs the end hooks and puts the terminal back. A failure
  // inside a hook becomes a failure end. Returns the exit status.
  int EndProgram();
  // The failure end: the report, the end hooks (again after a failure inside
  // one), the key prompt when both streams are the terminal, the terminal put
  // back. Returns the exit status, the failure number.
  int FailureEnd(const RunTimeError& error);
  // Every failure reported so far, in order (for tests).
  const std::vector<RunTimeError>& Failures() const { return failures_; }

 private:
  // Runs the hooks; returns normally or throws the failure of a hook.
  void RunHooks();

  const Console& console_;
  Terminal* terminal_;
  std::vector<std::function<void()>> hooks_;
  std::vector<RunTimeError> failures_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PROGRAM_END_H_
