#ifndef DICTUMIX_RUNTIME_BASE_FAILURE_MESSAGES_H_
#define DICTUMIX_RUNTIME_BASE_FAILURE_MESSAGES_H_

namespace dictumix {

// The failure numbers, each with its fixed message (FailureMessage). A
// failure number is also the run's exit status.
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

// The fixed message of a failure number; "Unprintable error" for a number
// without a message of its own.
const char* FailureMessage(int number) noexcept;

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_FAILURE_MESSAGES_H_
