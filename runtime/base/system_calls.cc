/*
 * Wraps opening, truncating, closing and writing so that an interrupting signal is dealt with
 * here: the call is repeated, or for close counted as done. OpenClosedStandardStreams goes through
 * OpenRetrying, which is OpenAtRetrying at the working directory. WriteWhole loops over partial
 * writes, and its policy decides which of them end the loop.
 */
#include "runtime/base/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace dictumix {

bool OpenClosedStandardStreams() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lower descriptors are open by now, so the lowest free one is fd.
    const int opened = OpenRetrying("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened < 0) return false;
    if (opened != fd) {
      const int moved = dup2(opened, fd);
      close(opened);
      if (moved != fd) return false;
    }
  }
  return true;
}

int OpenRetrying(const char* path, int flags) noexcept { return OpenAtRetrying(AT_FDCWD, path, flags); }

int OpenAtRetrying(int directory, const char* name, int flags) noexcept {
  for (;;) {
    const int fd = openat(directory, name, flags, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int CutRetrying(int fd, off_t length) noexcept {
  for (;;) {
    if (ftruncate(fd, length) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int CloseDescriptor(int fd) noexcept {
  if (close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

WriteResult WriteWhole(int fd, std::string_view bytes, WritePolicy policy) noexcept {
  WriteResult result;
  while (result.taken < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + result.taken, bytes.size() - result.taken);
    if (n > 0) {
      result.taken += static_cast<std::size_t>(n);
      // Leaves for the check below the loop: 10 of 30 bytes taken gives taken 10, not complete,
      // kShortWrite.
      if (policy.wholeWrites && result.taken < bytes.size()) break;
      continue;
    }
    // A return of 0 sets no errno, so it must leave before errno is read.
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (policy.waitForRoom && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      // If poll itself fails, its errno is the one reported below.
      if (poll(&room, 1, -1) >= 0 || errno == EINTR) continue;
    }
    result.complete = false;
    result.error = errno;
    return result;
  }
  if (result.taken < bytes.size()) {
    result.complete = false;
    result.error = kShortWrite;
  }
  return result;
}

}  // namespace dictumix
