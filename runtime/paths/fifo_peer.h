#ifndef DICTUMIX_RUNTIME_PATHS_FIFO_PEER_H_
#define DICTUMIX_RUNTIME_PATHS_FIFO_PEER_H_

#include <sys/stat.h>

#include <string>

namespace dictumix {

// Opens that never wait for ever: a FIFO waits a short time for its other
// end, and a device is opened without waiting for its line.

// How long an open waits for the other end of a FIFO (a writer for a file
// read, a reader for a file written) before it fails with 24: a peer that
// is there answers at once, and none means the run would wait for ever.
inline constexpr int kPeerWaitMilliseconds = 500;

// Makes the descriptor `fd`, opened without blocking, block again for its
// reads and writes: 0, or the error value. A regular file (`status` is
// fd's) ignores O_NONBLOCK and is left as it is.
int BlockAgain(int fd, const struct stat& status);

// Waits up to kPeerWaitMilliseconds for the FIFO `fd`, open for reading,
// to have a writer: true at once while a writer holds it open (written to
// or not), and once bytes are waiting or a writer has come and gone.
bool FifoHasWriter(int fd);

// Opens the FIFO or other file `name` in the directory `directory` (or
// AT_FDCWD) for writing without waiting for a reader of a FIFO for more
// than kPeerWaitMilliseconds: the descriptor, or -1 with errno set (ENXIO
// when no reader came, at once for a FIFO that the shared-directory rule
// refuses). The descriptor is left without blocking (BlockAgain).
int OpenForWritingWithoutWaitingAt(int directory, const char* name, int flags);

// True when `path` names a FIFO (after its links).
bool IsFifo(const std::string& path);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FIFO_PEER_H_
