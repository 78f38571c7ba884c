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

// Where a failure was raised, shown as SSSS:OOOO. Each failing operation
// has its own fixed location, so a given failure reports the same on every run.
struct FailureLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;   // the operation within the segment
};

// SSSS:OOOO in upper-case hex.
void AppendAddress(std::string& out, FailureLocation where);

// The program's one failure: a number (1 to 255, also the exit status), the
// location that raised it and a diagnostic. Caught only at the top of the
// run and by the ends, around their hooks. Copies share the diagnostic, so
// copying never fails.
class RunTimeError : public std::exception {
 public:
  // Without a diagnostic of its own (DiagnosticOf makes one).
  RunTimeError(int number, FailureLocation where) noexcept;
  // Without the diagnostic when there is no memory left for it.
  RunTimeError(int number, FailureLocation where, Diagnostic diagnostic) noexcept;

  // Without a diagnostic when composing one fails, so that raising a
  // failure never turns into another failure.
  template <class Compose>
  static RunTimeError With(int number, FailureLocation where, Compose&& compose) noexcept {
    try {
      return RunTimeError(number, where, compose());
    } catch (...) {
      return RunTimeError(number, where);
    }
  }

  int Number() const noexcept { return number_; }
  FailureLocation Where() const noexcept { return where_; }
  // Or null.
  const Diagnostic* Detail() const noexcept { return detail_.get(); }
  // The failure number's message.
  const char* what() const noexcept override;

 private:
  int number_;
  FailureLocation where_;
  std::shared_ptr<const Diagnostic> detail_;
};

// The one it was raised with, or else the address as subject and the
// failure's message.
Diagnostic DiagnosticOf(const RunTimeError& error);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ERRORS_RUN_TIME_ERROR_H_
