/*
 * Opens a file by name for reading or for writing and turns a refusal into the matching run-time
 * failure. Both functions walk the path with OpenFollowingSafely, judge what was reached by
 * `status`, and call BlockAgain before handing the descriptor over. A descriptor already open when
 * a failure is found is closed before the failure is raised, so the caller owns one only on a
 * normal return.
 */
#include "runtime/files/open_policies.h"

#include <fcntl.h>

#include <cerrno>

#include "runtime/base/system_calls.h"
#include "runtime/errors/posix_error.h"
#include "runtime/paths/fifo_peer.h"
#include "runtime/paths/file_failures.h"
#include "runtime/paths/file_opening.h"

namespace dictumix {

int OpenToRead(const std::string& path, FailureLocation where, const FailureSubject& subject, struct stat& status,
               WalkTrust trust) {
  const int fd = OpenFollowingSafely(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, OpenAtRetrying, where,
                                     subject, status, nullptr, trust);
  if (fd < 0) RaiseSystemFailure(errno, FileAction::kOpenForReading, where, &subject, path);
  // A directory opens but cannot be read as a file.
  int error = S_ISDIR(status.st_mode) ? EISDIR : 0;
  // A non-blocking open of a FIFO for reading succeeds even with no writer, so the missing peer
  // has to be looked for here.
  if (error == 0 && S_ISFIFO(status.st_mode) && !FifoHasWriter(fd)) {
    CloseDescriptor(fd);
    throw NoPeer(subject, /*reading=*/true, where);
  }
  if (error == 0) error = BlockAgain(fd, status);
  if (error != 0) {
    CloseDescriptor(fd);
    RaiseSystemFailure(error, FileAction::kOpenForReading, where, &subject, path);
  }
  return fd;
}

int OpenToWrite(const std::string& path, bool existing, bool create, FailureLocation where,
                const FailureSubject& subject, struct stat& status, FilePlace* place) {
  const int flags = (create ? O_CREAT : 0) | O_CLOEXEC | O_NOCTTY;
  // `status` comes in as the caller's earlier look at the file and the open below refills it, so
  // this is worked out first.
  const bool readable = existing && S_ISREG(status.st_mode);
  int fd = OpenFollowingSafely(path, (readable ? O_RDWR : O_WRONLY) | flags, OpenForWritingWithoutWaitingAt, where,
                               subject, status, place);
  if (readable && fd >= 0 && !S_ISREG(status.st_mode)) {
    // Something else took the regular file's place: opened for writing only.
    CloseDescriptor(fd);
    // Leads into the retry below, as if reading had been refused.
    fd = -1;
    errno = EACCES;
  }
  if (readable && fd < 0 && errno == EACCES) {
    fd = OpenFollowingSafely(path, O_WRONLY | flags, OpenForWritingWithoutWaitingAt, where, subject, status, place);
  }
  if (fd < 0) {
    // Saved because IsFifo may change errno; the -1 return comes before that call, so the caller
    // still finds ENOENT there.
    const int error = errno;
    if (error == ENOENT && !create) return -1;
    // A device can give ENXIO as well, so only a FIFO is reported as lacking a peer.
    if (error == ENXIO && IsFifo(path)) throw NoPeer(subject, /*reading=*/false, where);
    throw OpenForWritingFailure(error, subject, path, where);
  }
  if (const int error = BlockAgain(fd, status); error != 0) {
    CloseDescriptor(fd);
    RaiseSystemFailure(error, FileAction::kOpenForWriting, where, &subject, path);
  }
  return fd;
}

}  // namespace dictumix
