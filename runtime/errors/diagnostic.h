#ifndef DICTUMIX_RUNTIME_ERRORS_DIAGNOSTIC_H_
#define DICTUMIX_RUNTIME_ERRORS_DIAGNOSTIC_H_

#include <string>

namespace dictumix {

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

// The line of `diagnostic` on the standard error, with its line end,
// "warning: " after the subject when `warning`. The program's name is
// "dictumix". The subject, the what and the reason are shown by
// AppendShown, so the line shows the names and cannot drive a terminal.
std::string DiagnosticLine(const Diagnostic& diagnostic, bool warning = false);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ERRORS_DIAGNOSTIC_H_
