#ifndef DICTUMIX_RUNTIME_ERRORS_DIAGNOSTIC_H_
#define DICTUMIX_RUNTIME_ERRORS_DIAGNOSTIC_H_

#include <string>

namespace dictumix {

// What a failure or a warning tells on the standard error, as one line:
// "dictumix: SUBJECT[:LINE]: WHAT", or "dictumix: SUBJECT[:LINE]: REASON
// (WHAT)" for a refusal of the system; a warning has "warning: " before
// its WHAT (or REASON).
struct Diagnostic {
  std::string subject{};  // the file as the run names it, or what failed
  int line = 0;           // the configuration line or quote record; 0 for none
  std::string what{};
  std::string reason{};   // strerror, for a refusal of the system
};

// A file or stream as its failures' diagnostics name it.
struct FailureSubject {
  std::string name{};  // as opened, or what it is ("standard output")
  std::string role{};  // "the quote file named in bbs.cfg line 5"
  int line = 0;        // the line being read, when known
};

// With its line end. Every part goes through AppendShown, so the line
// cannot drive a terminal.
std::string DiagnosticLine(const Diagnostic& diagnostic, bool warning = false);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ERRORS_DIAGNOSTIC_H_
