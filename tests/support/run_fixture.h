#ifndef DICTUMIX_TESTS_SUPPORT_RUN_FIXTURE_H_
#define DICTUMIX_TESTS_SUPPORT_RUN_FIXTURE_H_

#include <string>
#include <string_view>

#include "driver/run_services.h"
#include "driver/run_state.h"
#include "runtime/console/console.h"
#include "runtime/end/program_end.h"
#include "runtime/files/sequential_files.h"
#include "tests/support/cell_grid.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {

// Collects what the console sends to a redirected standard output.
class CapturedOutput : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  // Everything written so far.
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A run state with the program's services for stage tests, in a scratch
// directory: an 80 by 25 console model as on a terminal, shown on a cell
// grid, the open-file table, and the ends with the program's end hooks.
class RunFixture {
 public:
  RunFixture();
  // Closes every file still open and gives up the counter lock.
  ~RunFixture();

  // The scratch directory the fixture works in.
  ScratchDirectory directory;
  // Bytes a redirected console would have written (unused by the model here).
  CapturedOutput output;
  // What the console shows.
  CellGrid screen;
  // What the ends write to the standard error.
  CapturedOutput diagnostics;
  // The run's services, wired as the program wires them.
  RunServices services;
  SequentialFiles& files;
  Console& console;
  ProgramEnd& end;
  RunState& state;
};

}  // namespace dictumix::testing

#endif  // DICTUMIX_TESTS_SUPPORT_RUN_FIXTURE_H_
