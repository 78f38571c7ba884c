#ifndef DICTUMIX_RUNTIME_ERRORS_POSIX_ERROR_H_
#define DICTUMIX_RUNTIME_ERRORS_POSIX_ERROR_H_

#include <string>
#include <string_view>

#include "runtime/errors/run_time_error.h"
#include "runtime/base/system_calls.h"

namespace dictumix {

// What the file layer was doing when the system refused. The same error
// value means a different failure depending on it: a missing file is
// "File not found" when reading and "Path not found" when creating.
enum class FileAction {
  kOpenForReading,
  kOpenForWriting,  // or creating
  kReadFile,        // a regular file or a pipe
  kReadDevice,
  kWriteFile,       // writing, cutting or closing a regular file or a pipe
  kWriteDevice,
  kSeek,
};

// strerror, and plain words for kShortWrite.
std::string SystemReason(int error);

// The one place where a system error becomes a RunTimeError: a missing file
// opened for reading is 53, or 76 when a directory on the way is missing.
// The diagnostic names `subject` (may be null) and the system's reason.
RunTimeError SystemFailure(int error, FileAction action, FailureLocation where, const FailureSubject* subject,
                           std::string_view path = {});

[[noreturn]] void RaiseSystemFailure(int error, FileAction action, FailureLocation where,
                                     const FailureSubject* subject, std::string_view path = {});

// The standard output as the console writes to it.
const FailureSubject& StandardOutput();

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ERRORS_POSIX_ERROR_H_
