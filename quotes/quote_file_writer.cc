/*
 * Passes the bytes to WriteWhole and turns its result into a bool plus errno, which means
 * something only after false.
 */
#include "quotes/quote_file_writer.h"

#include <cerrno>

#include "runtime/base/system_calls.h"

namespace dictumix::quotes {

bool WriteAll(int fd, std::string_view bytes) {
  const WriteResult written = WriteWhole(fd, bytes, kFileWrites);
  if (!written.complete) errno = written.error == kShortWrite ? ENOSPC : written.error;
  return written.complete;
}

}  // namespace dictumix::quotes
