/*
 * Turns failures into the two texts a user can see: a report with a fixed form, and a one-line
 * diagnostic. The report is built from the failure's number and location alone. For the line,
 * DiagnosticOf picks the attached diagnostic or makes one from the same number and location, and
 * DiagnosticLine then formats it, passing its strings through AppendShown. An attached diagnostic
 * sits in shared, constant storage, and losing it to an allocation failure costs only detail,
 * since number and location are held in the error itself.
 */
#include "runtime/run_time_error.h"

#include <string_view>
#include <utility>

namespace dictumix {

namespace {

struct MessageEntry {
  int number;
  const char* message;
};

// Searched from the top by number, so the order carries no meaning; a number without an entry
// falls through to the fallback text in FailureMessage.
constexpr MessageEntry kMessages[] = {
    {failure::kIllegalFunctionCall, "Illegal function call"},
    {failure::kOverflow, "Overflow"},
    {failure::kTypeMismatch, "Type mismatch"},
    {failure::kOutOfStringSpace, "Out of string space"},
    {failure::kDeviceTimeout, "Device timeout"},
    {failure::kDeviceFault, "Device fault"},
    {failure::kOutOfPaper, "Out of paper"},
    {failure::kBadFileNameOrNumber, "Bad file name or number"},
    {failure::kFileNotFound, "File not found"},
    {failure::kBadFileMode, "Bad file mode"},
    {failure::kFileAlreadyOpen, "File already open"},
    {failure::kDeviceIoError, "Device I/O error"},
    {failure::kDiskFull, "Disk full"},
    {failure::kInputPastEnd, "Input past end of file"},
    {failure::kBadFileName, "Bad file name"},
    {failure::kTooManyFiles, "Too many files"},
    {failure::kDeviceUnavailable, "Device unavailable"},
    {failure::kPermissionDenied, "Permission denied"},
    {failure::kDiskNotReady, "Disk not ready"},
    {failure::kDiskMediaError, "Disk-media error"},
    {failure::kAccessError, "Path/File access error"},
    {failure::kPathNotFound, "Path not found"},
};

// Goes from the highest four bits to the lowest, so leading zeros are kept: 0x0010 gives "0010".
void AppendHex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kDigits[(value >> shift) & 0xF];
  }
}

// The length of the UTF-8 sequence of a printable character (U+00A0 or
// above, no surrogate) at the start of `bytes`, or 0.
std::size_t PrintableSequence(std::string_view bytes) {
  // Needs at least one byte; the loop in AppendShown guarantees it.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t code = 0;
  // C0 and C1 could only start overlong forms, and F5 upward would pass U+10FFFF, so neither is
  // accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: C3 A9 starts with 3 and becomes 3 << 6 | 0x29, which is
    // U+00E9.
    code = code << 6 | (next & 0x3F);
  }
  // Indexed by length, so the first two entries are only padding. E0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong. The 0xA0 bound also refuses the control characters U+0080
  // to U+009F, such as C2 9B.
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < shortest[length] || code < 0xA0 || code > 0x10FFFF) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  return length;
}


// `diagnostic` in shared storage; null when there is no memory for it.
std::shared_ptr<const Diagnostic> Shared(Diagnostic diagnostic) noexcept {
  // The constructor that calls this is noexcept, so an exception escaping here would end the
  // process.
  try {
    return std::make_shared<const Diagnostic>(std::move(diagnostic));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void AppendShown(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  while (!bytes.empty()) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    std::size_t take = 1;
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte >= 0x80 && (take = PrintableSequence(bytes)) != 0) {
      out.append(bytes.substr(0, take));
    } else {
      // A refused sequence has left `take` at 0; without this reset the loop would never advance.
      // Only the lead byte is escaped, and the next round judges the byte after it afresh.
      take = 1;
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
    bytes.remove_prefix(take);
  }
}

RunTimeError::RunTimeError(int number, FailureLocation where) noexcept
    : number_(number), where_(where) {}

RunTimeError::RunTimeError(int number, FailureLocation where, Diagnostic diagnostic) noexcept
    : number_(number), where_(where), detail_(Shared(std::move(diagnostic))) {}

const char* RunTimeError::what() const noexcept { return FailureMessage(number_); }

// The result is never null and points to a string literal, so it stays valid after the error is
// gone.
const char* FailureMessage(int number) noexcept {
  for (const MessageEntry& entry : kMessages) {
    if (entry.number == number) return entry.message;
  }
  return "Unprintable error";
}

// For number 53 at 1100:0010 the text between the line ends is "File not found in module DICTUM10
// at address 1100:0010".
std::string FailureReport(const RunTimeError& error) {
  std::string report = "\r\n";
  report += FailureMessage(error.Number());
  report += " in ";
  report += "module ";
  report += "DICTUM10";
  report += " at address ";
  AppendHex4(report, error.Where().segment);
  report += ':';
  AppendHex4(report, error.Where().offset);
  report += "\r\n";
  return report;
}

Diagnostic DiagnosticOf(const RunTimeError& error) {
  if (const Diagnostic* detail = error.Detail(); detail != nullptr) return *detail;
  // `line` stays 0 and `reason` empty, so DiagnosticLine prints just the address and the message.
  Diagnostic diagnostic;
  diagnostic.subject = "address ";
  AppendHex4(diagnostic.subject, error.Where().segment);
  diagnostic.subject += ':';
  AppendHex4(diagnostic.subject, error.Where().offset);
  diagnostic.what = FailureMessage(error.Number());
  return diagnostic;
}

std::string DiagnosticLine(const Diagnostic& diagnostic, bool warning) {
  std::string line = "dictumix: ";
  AppendShown(line, diagnostic.subject);
  if (diagnostic.line > 0) {
    line += ':';
    line += std::to_string(diagnostic.line);
  }
  line += ": ";
  if (warning) line += "warning: ";
  // With a reason "R" and a what "W" the text is "R (W)"; without a reason it is "W" alone, and an
  // empty what leaves out the brackets.
  if (diagnostic.reason.empty()) {
    AppendShown(line, diagnostic.what);
  } else {
    AppendShown(line, diagnostic.reason);
    if (!diagnostic.what.empty()) {
      line += " (";
      AppendShown(line, diagnostic.what);
      line += ')';
    }
  }
  line += '\n';
  return line;
}

}  // namespace dictumix
