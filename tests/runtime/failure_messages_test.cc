/*
 * Ties three things together: the named failure constants, their numbers and the messages
 * FailureMessage returns for them. A number outside the table gets one general message.
 */
#include "runtime/failure_messages.h"

#include <gtest/gtest.h>

#include <iterator>

namespace dictumix {
namespace {

TEST(FailureMessagesTest, EveryFailureNumberHasItsOwnMessage) {
  struct MessageCase {
    int number;
    const char* message;
  };
  static const MessageCase kCases[] = {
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
  // The numbers as users and scripts see them in exit statuses.
  static const int kNumbers[] = {5, 6, 13, 14, 24, 25, 27, 52, 53, 54, 55, 57, 61, 62, 64, 67, 68, 70, 71, 72, 75, 76};
  // The two tables are matched by position, so a case added to one needs its number at the same
  // place in the other. A difference in length stops the build.
  static_assert(std::size(kCases) == std::size(kNumbers));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    // The number is checked against a literal, because a changed constant would otherwise go
    // unnoticed while exit statuses changed with it.
    EXPECT_EQ(kCases[i].number, kNumbers[i]) << kCases[i].message;
    EXPECT_STREQ(FailureMessage(kCases[i].number), kCases[i].message) << kCases[i].number;
  }
}

TEST(FailureMessagesTest, ANumberWithoutAMessageIsUnprintable) {
  // The numbers lie below, between and above the known ones, such as 7 after 6 and 77 after 76,
  // with a negative one as well.
  for (const int number : {0, 1, 4, 7, 56, 77, 255, -5}) {
    EXPECT_STREQ(FailureMessage(number), "Unprintable error") << number;
  }
}

}  // namespace
}  // namespace dictumix
