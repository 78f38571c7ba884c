#ifndef DICTUMIX_RUNTIME_POSIX_ERROR_H_
#define DICTUMIX_RUNTIME_POSIX_ERROR_H_

#include <string_view>

#include "runtime/run_time_error.h"
#include "runtime/system_calls.h"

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

// The failure number for the errno value `error` met while doing `action`.
// `path` is the name being opened; for a missing file met while opening for
// reading it decides between a missing file (53) and a missing directory on
// the way to it (76).
int FailureNumberFor(int error, FileAction action, std::string_view path = {});

// Raises the failure for `error` met while doing `action`, at `where`. The
// one place where a system error becomes a RunTimeError.
[[noreturn]] void RaiseSystemFailure(int error, FileAction action, FailureLocation where,
                                     std::string_view path = {});

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_POSIX_ERROR_H_
