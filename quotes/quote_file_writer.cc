#include "quotes/quote_file_writer.h"

#include <cerrno>

#include "runtime/file_replacement.h"
#include "runtime/posix_error.h"
#include "runtime/system_calls.h"

namespace dictumix::quotes {

bool WriteAll(int fd, std::string_view bytes) {
  const WriteResult written = WriteWhole(fd, bytes, kFileWrites);
  if (!written.complete) errno = written.error == kShortWrite ? ENOSPC : written.error;
  return written.complete;
}

bool ReplaceOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
  const Replacement replacement = ReplaceFileAt(path, bytes);
  if (replacement.refused) {
    error = "a symbolic link or FIFO of another user in a directory others may write to, which is not followed";
    return false;
  }
  if (replacement.error != 0) {
    error = SystemReason(replacement.error);
    return false;
  }
  return true;
}

}  // namespace dictumix::quotes
