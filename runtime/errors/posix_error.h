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
  kOpenForReading,  // opening an existing file to read it
  kOpenForWriting,  // opening or creating a file to write it
  kReadFile,        // reading a regular file or a pipe
  kReadDevice,      // reading a character device
  kWriteFile,       // writing, cutting or closing a regular file or a pipe
  kWriteDevice,     // writing a character device
  kSeek,            // moving to the start of a file
};

// The system's reason for the errno value `error` (strerror), in plain
// words also for a write that was taken only in part (kShortWrite).
std::string SystemReason(int error);

// The failure for `error` met while doing `action` on `path`, at `where`,
// on the file or stream `subject` (none when null): a missing file opened
// for reading is 53, or 76 when a directory on the way is missing. Its
// diagnostic names the subject, gives the system's reason and says what was
// being done to what. The one place where a system error becomes a
// RunTimeError.
RunTimeError SystemFailure(int error, FileAction action, FailureLocation where, const FailureSubject* subject,
                           std::string_view path = {});

// Raises SystemFailure(error, action, where, subject, path).
[[noreturn]] void RaiseSystemFailure(int error, FileAction action, FailureLocation where,
                                     const FailureSubject* subject, std::string_view path = {});

// The standard output as the console writes to it.
const FailureSubject& StandardOutput();

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ERRORS_POSIX_ERROR_H_
