#include "driver/run_services.h"

#include <new>
#include <utility>

#include "inputs/counter_lock.h"
#include "runtime/run_time_error.h"
#include "runtime/terminal.h"

namespace dictumix {

namespace {

// Where running out of memory is reported.
constexpr FailureLocation kOutOfMemoryLocation{segment::kDriver, 0x0010};

}  // namespace

RunServices::RunServices(int inputFd, int outputFd)
    : RunServices(std::make_unique<Terminal>(inputFd, outputFd), ConsoleSetup{}, nullptr) {}

RunServices::RunServices(const ConsoleSetup& setup, ByteSink* redirected)
    : RunServices(nullptr, setup, redirected) {}

RunServices::RunServices(std::unique_ptr<Terminal> terminal, const ConsoleSetup& setup,
                         ByteSink* redirected)
    : terminal_(std::move(terminal)),
      console_(terminal_ ? terminal_->Setup() : setup,
               terminal_ ? terminal_->ScreenDisplay() : nullptr,
               terminal_ ? &terminal_->RedirectedOutput() : redirected),
      end_(console_, terminal_.get()),
      state_(files_, console_, end_) {
  end_.RegisterEndHook([this] { files_.CloseAll(); });
  end_.RegisterEndHook([this] { ReleaseCounterLock(state_); });
}

RunServices::~RunServices() = default;

int RunServices::Run(const std::function<int(RunState&)>& stages) {
  try {
    return stages(state_);
  } catch (const RunTimeError& error) {
    return end_.FailureEnd(error);
  } catch (const std::bad_alloc&) {
    // Unwinding has given the memory back; the failure end needs only a little.
    return end_.FailureEnd(RunTimeError(failure::kOutOfStringSpace, kOutOfMemoryLocation));
  }
}

}  // namespace dictumix
