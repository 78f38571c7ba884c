#include "runtime/run_time_error.h"

namespace dictumix {

namespace {

struct MessageEntry {
  int number;
  const char* message;
};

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
