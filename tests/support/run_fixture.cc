#include "tests/support/run_fixture.h"

#include "inputs/counter_lock.h"

namespace dictumix::testing {

RunFixture::RunFixture()
    : services(ConsoleSetup{}, &output, &diagnostics, &screen),
      files(services.Files()),
      console(services.Screen()),
      end(services.End()),
      state(services.State()) {}

RunFixture::~RunFixture() {
  try {
    files.CloseAll();
  } catch (const RunTimeError&) {
    // A test that leaves a failing file behind has already asserted on it.
  }
  ReleaseCounterLock(state);
}

}  // namespace dictumix::testing
