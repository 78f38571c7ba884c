#ifndef DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_
#define DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_

#include <sys/stat.h>

#include <string>

#include "runtime/errors/run_time_error.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// Opening a file without waiting for ever: a FIFO waits a short time for
// its other end and a device never waits for its line; and every open
// walks its name step by step under the shared-directory rule (PathWalk).

// How long an open waits for the other end of a FIFO (a writer for a file
// read, a reader for a file written) before it fails with 24: a peer that
// is there answers at once, and none means the run would wait for ever.
inline constexpr int kPeerWaitMilliseconds = 500;

// An opening function: takes a directory's descriptor (or AT_FDCWD), a
// name in it and the open flags, returns the descriptor or -1 with errno
// set (OpenAtRetrying, OpenForWritingWithoutWaitingAt).
using OpenFunction = int (*)(int directory, const char* name, int flags);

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
// -1 with errno set (ENXIO when no reader came, at once for a FIFO that
// the shared-directory rule refuses). The descriptor is left without
// blocking (BlockAgain).
int OpenForWritingWithoutWaiting(const char* path, int flags);
// The same for the name `name` in the directory `directory` (or AT_FDCWD).
int OpenForWritingWithoutWaitingAt(int directory, const char* name, int flags);

// The descriptor of `path` opened with `flags` by `open`, its name walked
// step by step under the shared-directory rule (PathWalk): the last step
// is opened in the directory the walk reached, without following a link
// (a link found there is judged and followed by the walk, also under
// O_PATH), and the file opened is judged on its descriptor, so a link,
// FIFO or device put in place after any look is refused, not read or
// written. `status` gets the file's status. Failure 75 at `where`, naming
// `subject` (or the step the rule refuses on the way to it), when the rule
// refuses; otherwise the descriptor, or -1 with errno set as opening `path`
// would set it. With `place`, the directory reached and the last step's
// name in it are handed over there, also when the last step's own open
// failed (errno ENOENT: a missing file, to be made there).
int OpenFollowingSafely(const std::string& path, int flags, OpenFunction open, FailureLocation where,
                        const FailureSubject& subject, struct stat& status, FilePlace* place = nullptr);

// True when `path` names a FIFO (after its links).
bool IsFifo(const std::string& path);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_
