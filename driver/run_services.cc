/*
 * Builds the objects one run works with and turns a failure that escapes its stages into an exit
 * status. Both public constructors delegate to the private one, which wires the console, files and
 * ends together and hands the run state references to them; Run then passes that state to the
 * stages.
 */
#include "driver/run_services.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "inputs/counter_lock.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/terminal/terminal.h"

namespace dictumix {

namespace {

// Where running out of memory is reported.
constexpr FailureLocation kOutOfMemoryLocation{segment::kDriver, 0x0010};

}  // namespace

RunServices::RunServices(int inputFd, int outputFd, int errorFd)
    : RunServices(std::make_unique<Terminal>(inputFd, outputFd), ConsoleSetup{}, nullptr, nullptr,
                  std::make_unique<DiagnosticStream>(errorFd), nullptr) {
  struct stat status {};
  // Left unset for a terminal, pipe, device or failed fstat, which makes RefuseOutputAmongRunFiles
  // return at once.
  if (fstat(outputFd, &status) == 0 && S_ISREG(status.st_mode)) state_.StandardOutputFile = status;
}

RunServices::RunServices(const ConsoleSetup& setup, ByteSink* redirected, ByteSink* diagnostics,
                         Display* display)
    : RunServices(nullptr, setup, display, redirected, nullptr, diagnostics) {}

// Members initialise in declaration order, so terminal_ and errorStream_ must stay declared before
// console_ and end_, which read them. With a terminal, `setup`, `display` and `redirected` are
// ignored.
RunServices::RunServices(std::unique_ptr<Terminal> terminal, const ConsoleSetup& setup, Display* display,
                         ByteSink* redirected, std::unique_ptr<DiagnosticStream> errorStream,
                         ByteSink* diagnostics)
    : errorStream_(std::move(errorStream)),
      terminal_(std::move(terminal)),
      console_(terminal_ ? terminal_->Setup() : setup,
               terminal_ ? terminal_->ScreenDisplay() : display,
               terminal_ ? &terminal_->RedirectedOutput() : redirected),
      end_(console_, terminal_.get(), errorStream_ ? errorStream_.get() : diagnostics),
      state_(files_, console_, end_) {
  end_.RegisterEndHook([this] { files_.CloseAll(); });
  end_.RegisterEndHook([this] { ReleaseCounterLock(state_); });
}

// Defined here because the header only forward-declares Terminal, and unique_ptr needs the
// complete type to delete it.
RunServices::~RunServices() = default;

int RunServices::Run(const std::function<int(RunState&)>& stages) {
  try {
    // Exceptions other than the two caught below pass through to the caller.
    return stages(state_);
  } catch (const RunTimeError& error) {
    return end_.FailureEnd(error);
  } catch (const std::bad_alloc&) {
    // Unwinding has given the memory back; the failure end needs only a little.
    return end_.FailureEnd(RunTimeError::With(failure::kOutOfStringSpace, kOutOfMemoryLocation, [] {
      // bad_alloc carries no errno, so the reason text is taken from ENOMEM directly.
      return Diagnostic{.subject = "memory", .what = "no room left for the run's texts",
                        .reason = std::strerror(ENOMEM)};
    }));
  }
}

}  // namespace dictumix
