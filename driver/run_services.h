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
// terminal (or none), the console, the files, the ends and the run state.
// The end hooks close every file before the counter's lock is given up, so
// a run waiting for the lock reads the new counter.
class RunServices {
 public:
  // The program's run; the descriptors are taken over until the object goes.
  RunServices(int inputFd, int outputFd, int errorFd = 2);
  // A run without a terminal (tests, benchmarks); each null sink or display
  // is nowhere, and the ends wait for no key.
  explicit RunServices(const ConsoleSetup& setup, ByteSink* redirected = nullptr,
                       ByteSink* diagnostics = nullptr, Display* display = nullptr);
  ~RunServices();
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  // The stages end the run themselves; a failure that leaves them (running
  // out of memory as 14) goes to the failure end. The exit status.
  int Run(const std::function<int(RunState&)>& stages);

  RunState& State() { return state_; }
  Console& Screen() { return console_; }
  SequentialFiles& Files() { return files_; }
  ProgramEnd& End() { return end_; }
  const ProgramEnd& End() const { return end_; }

 private:
  RunServices(std::unique_ptr<Terminal> terminal, const ConsoleSetup& setup, Display* display,
              ByteSink* redirected, std::unique_ptr<DiagnosticStream> errorStream, ByteSink* diagnostics);

  std::unique_ptr<DiagnosticStream> errorStream_;  // for the program's run only
  std::unique_ptr<Terminal> terminal_;
  Console console_;
  SequentialFiles files_;
  ProgramEnd end_;
  RunState state_;
};

}  // namespace dictumix

#endif  // DICTUMIX_DRIVER_RUN_SERVICES_H_
