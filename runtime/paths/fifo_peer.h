#ifndef DICTUMIX_RUNTIME_PATHS_FIFO_PEER_H_
#define DICTUMIX_RUNTIME_PATHS_FIFO_PEER_H_

#include <sys/stat.h>

#include <string>

namespace dictumix {

// Opens that never wait for ever: a FIFO waits a short time for its other
// end, and a device is opened without waiting for its line.

// How long an open waits for a FIFO's other end before it fails with 24: a
// peer that is there answers at once, and none means waiting for ever.
inline constexpr int kPeerWaitMilliseconds = 500;

// Clears O_NONBLOCK: 0, or the error value. A regular file (`status` is
// fd's) ignores it and is left alone.
int BlockAgain(int fd, const struct stat& status);

// Waits up to kPeerWaitMilliseconds for the FIFO `fd`, open for reading, to
// have a writer, or to have had one (bytes waiting, or a writer gone).
bool FifoHasWriter(int fd);

// Opens `name` for writing, waiting at most kPeerWaitMilliseconds for a
// FIFO's reader: -1 with errno set (ENXIO when none came, at once for a
// FIFO the shared-directory rule refuses). Left non-blocking (BlockAgain).
int OpenForWritingWithoutWaitingAt(int directory, const char* name, int flags);

// True when `path`, its links followed, names a FIFO.
bool IsFifo(const std::string& path);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FIFO_PEER_H_
