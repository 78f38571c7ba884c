#ifndef DICTUMIX_DRIVER_RUN_SERVICES_H_
#define DICTUMIX_DRIVER_RUN_SERVICES_H_

#include <functional>
#include <memory>

#include "driver/run_state.h"
#include "runtime/console/console.h"
#include "runtime/end/diagnostic_stream.h"
#include "runtime/end/program_end.h"
#include "runtime/files/sequential_files.h"

namespace dictumix {

class Terminal;

// The services of one run, wired the one way every run uses them: the
// terminal (or none), the console model over it, the open-file table, the
// ends, and the run state over all of them. The end hooks are registered
// here, in their order: every file is closed (so the counter file is written
// out) before the counter file's lock is given up, so that a run waiting for
// the lock reads the new counter. (A run that gets past the selection has
// given the lock up already, right after storing the counter.)
class RunServices {
 public:
  // The services of the program's run on the terminal behind `inputFd` and
  // `outputFd`, which are taken over until the object goes; the
  // diagnostics go to `errorFd`. The run state knows `outputFd`'s file
  // when it is a regular file (RunState::StandardOutputFile).
  RunServices(int inputFd, int outputFd, int errorFd = 2);
  // The services of a run without a terminal (tests, benchmarks): a console
  // model of `setup` shown on `display` (none when null), whose redirected
  // output goes to `redirected` (nowhere when null), and ends that report
  // nowhere, wait for no key and write the diagnostics to `diagnostics`
  // (nowhere when null).
  explicit RunServices(const ConsoleSetup& setup, ByteSink* redirected = nullptr,
                       ByteSink* diagnostics = nullptr, Display* display = nullptr);
  ~RunServices();
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  // Runs `stages` on the run state and returns the exit status they return
  // (the stages end the run themselves). A failure that leaves them goes to
  // the failure end, whose exit status is returned; so does running out of
  // memory, as failure 14.
  int Run(const std::function<int(RunState&)>& stages);

  // The run state over these services.
  RunState& State() { return state_; }
  // The console model.
  Console& Screen() { return console_; }
  // The open-file table.
  SequentialFiles& Files() { return files_; }
  // The regular and the failure end.
  ProgramEnd& End() { return end_; }
  const ProgramEnd& End() const { return end_; }

 private:
  // The services over `terminal`; without one, over `setup`, `display` and `redirected`.
  RunServices(std::unique_ptr<Terminal> terminal, const ConsoleSetup& setup, Display* display,
              ByteSink* redirected, std::unique_ptr<DiagnosticStream> errorStream, ByteSink* diagnostics);

  std::unique_ptr<DiagnosticStream> errorStream_;  // the standard error, for the program's run
  std::unique_ptr<Terminal> terminal_;
  Console console_;
  SequentialFiles files_;
  ProgramEnd end_;
  RunState state_;
};

}  // namespace dictumix

#endif  // DICTUMIX_DRIVER_RUN_SERVICES_H_
