#include "tests/support/run_fixture.h"

namespace dictumix::testing {

RunFixture::RunFixture()
    : console(ConsoleSetup{}, nullptr, &output),
      end(console, nullptr),
      state(files, console, end) {
  end.RegisterEndHook([this] { files.CloseAll(); });
}

RunFixture::~RunFixture() {
  try {
    files.CloseAll();
  } catch (const RunTimeError&) {
    // A test that leaves a failing file behind has already asserted on it.
  }
}

}  // namespace dictumix::testing
