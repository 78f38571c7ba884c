#ifndef DICTUMIX_TESTS_INPUTS_INPUT_RUNS_H_
#define DICTUMIX_TESTS_INPUTS_INPUT_RUNS_H_

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/run_services.h"
#include "driver/run_state.h"
#include "inputs/configuration.h"
#include "inputs/counter_lock.h"
#include "inputs/rotation_counter.h"
#include "runtime/console/console.h"
#include "runtime/end/program_end.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"
#include "tests/support/run_fixture.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {

// The names the input tests give the run's files.
inline constexpr char kConfigName[] = "dictumix.cfg";
inline constexpr char kAnsiName[] = "bulletin.ans";
inline constexpr char kPlainName[] = "bulletin.asc";
inline constexpr char kQuoteName[] = "quotes.txt";

// A configuration of `lines`, each ended by CR LF.
inline std::string ConfigText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The five lines that name the test's files, with empty lines 1 and 2.
inline std::string StandardConfig() {
  return ConfigText({"Header left", "Header right", kAnsiName, kPlainName, kQuoteName});
}

// The quote file of `records`, each ended by CR LF.
inline std::string QuoteText(const std::vector<std::string>& records) { return ConfigText(records); }

// One run of the input stages in the current directory, on the program's
// services and end hooks (every file closed, then the counter lock given up).
class InputRun {
 public:
  InputRun()
      : services_(ConsoleSetup{}, &output_, &diagnostics_), files(services_.Files()), state(services_.State()) {}

  // Gives up the counter lock of a run that was not ended.
  ~InputRun() { ReleaseCounterLock(state); }
  InputRun(const InputRun&) = delete;
  InputRun& operator=(const InputRun&) = delete;

  // ReadConfiguration, OpenRunFiles and SelectQuotation as the driver calls
  // them, then the end: the regular one, or the failure end for a failure.
  // Returns the failure number, 0 for none.
  int Run(const std::string& configName = kConfigName) {
    state.ConfigName = Text(configName);
    return services_.Run([this](RunState& run) {
      try {
        ReadConfiguration(run);
        OpenRunFiles(run);
        SelectQuotation(run);
      } catch (const RunTimeError& error) {
        raised_.push_back(error);
        throw;
      }
      return run.End.EndProgram();
    });
  }

  // The failures the stages raised.
  const std::vector<RunTimeError>& Raised() const { return raised_; }
  // The lines the ends wrote to the standard error.
  const std::string& Diagnostics() const { return diagnostics_.Bytes(); }
  // Ends the run with `error` as a later stage would fail.
  int FailLater(const RunTimeError& error) { return services_.End().FailureEnd(error); }

 private:
  CapturedOutput output_;
  CapturedOutput diagnostics_;
  std::vector<RunTimeError> raised_;
  RunServices services_;

 public:
  SequentialFiles& files;  // the run's open-file table
  RunState& state;         // the run's state, inspected after the run
};

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_INPUTS_INPUT_RUNS_H_
