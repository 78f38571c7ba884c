#include "runtime/errors/run_time_error.h"

#include <utility>

namespace dictumix {

namespace {

void AppendHex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kDigits[(value >> shift) & 0xF];
  }
}

// `diagnostic` in shared storage; null when there is no memory for it.
std::shared_ptr<const Diagnostic> Shared(Diagnostic diagnostic) noexcept {
  try {
    return std::make_shared<const Diagnostic>(std::move(diagnostic));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void AppendAddress(std::string& out, FailureLocation where) {
  AppendHex4(out, where.segment);
  out += ':';
  AppendHex4(out, where.offset);
}

RunTimeError::RunTimeError(int number, FailureLocation where) noexcept
    : number_(number), where_(where) {}

RunTimeError::RunTimeError(int number, FailureLocation where, Diagnostic diagnostic) noexcept
    : number_(number), where_(where), detail_(Shared(std::move(diagnostic))) {}

const char* RunTimeError::what() const noexcept { return FailureMessage(number_); }

Diagnostic DiagnosticOf(const RunTimeError& error) {
  if (const Diagnostic* detail = error.Detail(); detail != nullptr) return *detail;
  Diagnostic diagnostic;
  diagnostic.subject = "address ";
  AppendAddress(diagnostic.subject, error.Where());
  diagnostic.what = FailureMessage(error.Number());
  return diagnostic;
}

}  // namespace dictumix
