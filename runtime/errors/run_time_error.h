#ifndef DICTUMIX_RUNTIME_ERRORS_RUN_TIME_ERROR_H_
#define DICTUMIX_RUNTIME_ERRORS_RUN_TIME_ERROR_H_

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "runtime/errors/diagnostic.h"
#include "runtime/base/failure_messages.h"

namespace dictumix {

// The segment of a failure location: one per layer of the program.
namespace segment {
inline constexpr std::uint16_t kText = 0x1000;     // Text operations
inline constexpr std::uint16_t kFiles = 0x1100;    // sequential files
inline constexpr std::uint16_t kConsole = 0x1200;  // the console and the terminal
inline constexpr std::uint16_t kInputs = 0x2000;   // configuration, counter, quote records
inline constexpr std::uint16_t kRender = 0x3000;   // palette, frame, the bulletin's drawing
inline constexpr std::uint16_t kDriver = 0x4000;   // the program driver
}  // namespace segment

// Where in the program a failure was raised: a segment (above) and an
// offset, shown in the failure report as SSSS:OOOO. Each failing operation
// has its own fixed location, so the report of a given failure is the same
// on every run.
struct FailureLocation {
  std::uint16_t segment = 0;  // the layer that raised the failure
  std::uint16_t offset = 0;   // the operation within that layer
};

// Appends `where` to `out` as the failure report shows it: SSSS:OOOO, each
// half in four upper-case hex digits.
void AppendAddress(std::string& out, FailureLocation where);

// The program's one failure: a failure number with the location of the
// operation that raised it, and the diagnostic that says in plain words
// what is wrong. Thrown where an operation fails and caught at the top of
// the run, which hands it to the failure end; the ends themselves catch the
// failures of their end hooks, to report them and go on ending. Nothing
// else in the program catches it. Copies share the diagnostic, so copying
// never fails.
class RunTimeError : public std::exception {
 public:
  // A failure numbered `number` (one of the failure numbers, all within 1
  // to 255, so that it is also the exit status) raised at `where`, with no
  // diagnostic of its own (DiagnosticOf gives one from the location).
  RunTimeError(int number, FailureLocation where) noexcept;
  // The same failure with `diagnostic`. When there is no memory left for
  // it, the failure goes without it.
  RunTimeError(int number, FailureLocation where, Diagnostic diagnostic) noexcept;

  // The failure numbered `number` at `where`, with the diagnostic that
  // `compose()` returns; without one when composing it fails (no memory
  // left), so that raising a failure never turns into another failure.
  template <class Compose>
  static RunTimeError With(int number, FailureLocation where, Compose&& compose) noexcept {
    try {
      return RunTimeError(number, where, compose());
    } catch (...) {
      return RunTimeError(number, where);
    }
  }

  // The failure number, which selects the message.
  int Number() const noexcept { return number_; }
  FailureLocation Where() const noexcept { return where_; }
  // The diagnostic given when the failure was raised, or null.
  const Diagnostic* Detail() const noexcept { return detail_.get(); }
  // The message of the failure number.
  const char* what() const noexcept override;

 private:
  int number_;
  FailureLocation where_;
  std::shared_ptr<const Diagnostic> detail_;
};

// The diagnostic of `error`: the one it was raised with, or for a failure
// raised without one, the failing operation's address as the subject and
// the failure's message.
Diagnostic DiagnosticOf(const RunTimeError& error);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ERRORS_RUN_TIME_ERROR_H_
