/*
 * Pushes a whole buffer out through write, stepping past each accepted part and sleeping in poll
 * while the descriptor is full.
 */
#include "runtime/terminal_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/posix_error.h"

namespace dictumix {

int WriteWholeBufferToTerminal(int fd, const char* bytes, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
    } else if (n == 0) {
      return kShortWrite;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLOUT, 0};
      // An interrupted poll falls through to another write, which finds out afresh whether there
      // is room.
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace dictumix
