#ifndef DICTUMIX_RUNTIME_FILE_OPENING_H_
#define DICTUMIX_RUNTIME_FILE_OPENING_H_

#include <sys/stat.h>

#include <string>

#include "runtime/run_time_error.h"

namespace dictumix {

// Opening a file without waiting for ever: a FIFO waits a short time for
// its other end and a device never waits for its line; and every open
// follows the shared-directory rule (FollowLastStep).

// How long an open waits for the other end of a FIFO (a writer for a file
// read, a reader for a file written) before it fails with 24: a peer that
// is there answers at once, and none means the run would wait for ever.
inline constexpr int kPeerWaitMilliseconds = 500;

// An opening function: takes the path and the open flags, returns the
// descriptor or -1 with errno set (OpenRetrying, OpenForWritingWithoutWaiting).
using OpenFunction = int (*)(const char* path, int flags);

// Makes the descriptor `fd`, opened without blocking, block again for its
// reads and writes: 0, or the error value. A regular file (`status` is
// fd's) ignores O_NONBLOCK and is left as it is.
int BlockAgain(int fd, const struct stat& status);

// Waits up to kPeerWaitMilliseconds for the FIFO `fd`, open for reading,
// to have a writer: true once bytes are waiting or a writer has come and
// gone.
bool FifoHasWriter(int fd);

// Opens the FIFO or other file `path` for writing without waiting for a
// reader of a FIFO for more than kPeerWaitMilliseconds: the descriptor, or
// -1 with errno set (ENXIO when no reader came). The descriptor is left
// without blocking (BlockAgain).
int OpenForWritingWithoutWaiting(const char* path, int flags);

// The descriptor of `path` opened with `flags` under the shared-directory
// rule (FollowLastStep), by `open`: on a way through a shared directory the
// file reached is opened without following links again, so a link planted
// after the look cannot lead elsewhere. Failure 75 at `where`, naming
// `subject`, when the rule refuses; otherwise what `open` returns, errno set.
int OpenFollowingSafely(const std::string& path, int flags, OpenFunction open, FailureLocation where,
                        const FailureSubject& subject);

// True when `path` names a FIFO (after its links).
bool IsFifo(const std::string& path);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILE_OPENING_H_
