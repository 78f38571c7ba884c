/*
 * Turns a failure number into its fixed text by searching a constant table from the top. The texts
 * are string literals, so the returned pointer stays valid for the whole run and must not be
 * freed.
 */
#include "runtime/base/failure_messages.h"

namespace dictumix {

namespace {

struct MessageEntry {
  int number;
  const char* message;
};

// Order does not matter for the lookup, but of two entries with the same number only the first
// would be found.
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

}  // namespace

const char* FailureMessage(int number) noexcept {
  for (const MessageEntry& entry : kMessages) {
    if (entry.number == number) return entry.message;
  }
  // Reached for a number without an entry, such as 1, so the result is never null.
  return "Unprintable error";
}

}  // namespace dictumix
