#ifndef DICTUMIX_RUNTIME_RUN_TIME_ERROR_H_
#define DICTUMIX_RUNTIME_RUN_TIME_ERROR_H_

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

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

// What a failure or a warning tells on the standard error, as one line:
// "dictumix: SUBJECT[:LINE]: WHAT", or "dictumix: SUBJECT[:LINE]: REASON
// (WHAT)" for a refusal of the system; a warning has "warning: " before
// its WHAT (or REASON).
struct Diagnostic {
  std::string subject{};  // the file concerned, as the run names it, or what failed
  int line = 0;           // the configuration line or quote record at fault; 0 for none
  std::string what{};     // what is wrong, in plain words
  std::string reason{};   // the system's reason (strerror) for a refusal; empty otherwise
};

// A file or stream as the run knows it, for the diagnostics of its
// failures.
struct FailureSubject {
  std::string name{};  // the name the run opened it under, or what it is ("standard output")
  std::string role{};  // what it is to the run: "the quote file named in bbs.cfg line 5"
  int line = 0;        // the line being read when a failure comes, when known; 0 otherwise
};

// What a file is to the run, given when it is opened.
struct FileRole {
  std::string description{};  // as FailureSubject::role
  // The diagnostic of an empty name, about where the name comes from (the
  // configuration line); an empty subject leaves the file layer's own.
  Diagnostic emptyName{};
};

// The program's one failure: a failure number with the location of the
// operation that raised it, and the diagnostic that says in plain words
// what is wrong. Thrown where an operation fails and caught at the top of
// the run, which hands it to the failure end; the ends themselves catch the
// failures of their end hooks, to report them and go on ending. Nothing
// else in the program catches it. Copies share the diagnostic, so copying
// never fails.
class RunTimeError : public std::exception {
 public:
  // A failure numbered `number` (one of the numbers above, all within 1 to
  // 255, so that it is also the exit status) raised at `where`, with no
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
  // The location of the failing operation.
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

// Appends `bytes` to `out` as a terminal may show them without being driven
// by them: printable ASCII and printable UTF-8 as they are; LF, CR and tab
// as \n, \r, \t; every other byte as \xHH.
void AppendShown(std::string& out, std::string_view bytes);

// The fixed message of a failure number; "Unprintable error" for a number
// without a message of its own.
const char* FailureMessage(int number) noexcept;

// The exact bytes of the failure report: CR LF, the message, " in ",
// "module ", "DICTUM10", " at address ", SSSS:OOOO in upper-case hex, CR LF.
std::string FailureReport(const RunTimeError& error);

// The diagnostic of `error`: the one it was raised with, or for a failure
// raised without one, the failing operation's address as the subject and
// the failure's message.
Diagnostic DiagnosticOf(const RunTimeError& error);

// The line of `diagnostic` on the standard error, with its line end,
// "warning: " after the subject when `warning`. The program's name is
// "dictumix". Every byte that could drive a terminal (control bytes, DEL,
// bytes that are not UTF-8 of a printable character) is shown as \n, \r,
// \t or \xHH, so the line shows the names and cannot drive a terminal.
std::string DiagnosticLine(const Diagnostic& diagnostic, bool warning = false);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_RUN_TIME_ERROR_H_
