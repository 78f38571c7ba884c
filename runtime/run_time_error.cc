#include "runtime/run_time_error.h"

namespace dictumix {

namespace {

struct MessageEntry {
  int number;
  const char* message;
};

constexpr MessageEntry kMessages[] = {
    {5, "Illegal function call"},
    {6, "Overflow"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

void AppendHex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kDigits[(value >> shift) & 0xF];
  }
}

}  // namespace

RunTimeError::RunTimeError(int number, FailureLocation where) noexcept
    : number_(number), where_(where) {}

const char* RunTimeError::what() const noexcept { return FailureMessage(number_); }

const char* FailureMessage(int number) noexcept {
  for (const MessageEntry& entry : kMessages) {
    if (entry.number == number) return entry.message;
  }
  return "Unprintable error";
}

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

}  // namespace dictumix
