#ifndef DICTUMIX_RUNTIME_RUN_TIME_ERROR_H_
#define DICTUMIX_RUNTIME_RUN_TIME_ERROR_H_

#include <cstdint>
#include <exception>
#include <string>

namespace dictumix {

// The failure numbers, each with its fixed message.
namespace failure {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace failure

// The segment of a failure location: one per layer of the program.
namespace segment {
inline constexpr std::uint16_t kText = 0x1000;     // Text operations
inline constexpr std::uint16_t kFiles = 0x1100;    // sequential files
inline constexpr std::uint16_t kConsole = 0x1200;  // the console and the terminal
inline constexpr std::uint16_t kInputs = 0x2000;   // configuration, counter, quote records
inline constexpr std::uint16_t kRender = 0x3000;   // palette, frame, line writer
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

// The program's one failure: a failure number with the location of the
// operation that raised it. Thrown where an operation fails and caught at
// the top of the run, which hands it to the failure end; the ends themselves
// catch the failures of their end hooks, to report them and go on ending.
// Nothing else in the program catches it.
class RunTimeError : public std::exception {
 public:
  // A failure numbered `number` (one of the numbers above, all within 1 to
  // 255, so that it is also the exit status) raised at `where`.
  RunTimeError(int number, FailureLocation where) noexcept;

  // The failure number, which selects the message.
  int Number() const noexcept { return number_; }
  // The location of the failing operation.
  FailureLocation Where() const noexcept { return where_; }
  // The message of the failure number.
  const char* what() const noexcept override;

 private:
  int number_;
  FailureLocation where_;
};

// The fixed message of a failure number; "Unprintable error" for a number
// without a message of its own.
const char* FailureMessage(int number) noexcept;

// The exact bytes of the failure report: CR LF, the message, " in ",
// "module ", "DICTUM10", " at address ", SSSS:OOOO in upper-case hex, CR LF.
std::string FailureReport(const RunTimeError& error);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_RUN_TIME_ERROR_H_
