#include "runtime/paths/fifo_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/base/clock.h"
#include "runtime/base/system_calls.h"
#include "runtime/paths/shared_directory.h"

namespace dictumix {

int BlockAgain(int fd, const struct stat& status) {
  if (S_ISREG(status.st_mode)) return 0;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return errno;
  return 0;
}

namespace {

// Whether the FIFO `fd` has a writer now or bytes waiting, told without
// taking a byte: tee(2) into a scratch pipe copies what waits, answers
// EAGAIN to a writer that has written nothing yet, and 0 when no writer has
// it open. poll(2) cannot tell such a writer from none.
bool WriterOrBytesNow(int fd) {
  int scratch[2];
  if (pipe2(scratch, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  ssize_t copied = 0;
  do {
    copied = tee(fd, scratch[1], 1, SPLICE_F_NONBLOCK);
  } while (copied < 0 && errno == EINTR);
  const bool there = copied > 0 || (copied < 0 && errno == EAGAIN);
  CloseDescriptor(scratch[0]);
  CloseDescriptor(scratch[1]);
  return there;
}

}  // namespace

bool FifoHasWriter(int fd) {
  if (WriterOrBytesNow(fd)) return true;
  const long long deadline = MillisecondsNow() + kPeerWaitMilliseconds;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const long long left = deadline - MillisecondsNow();
    const int n = poll(&ready, 1, static_cast<int>(std::max(left, 0LL)));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR || left <= 0) return WriterOrBytesNow(fd);
  }
}

int OpenForWritingWithoutWaitingAt(int directory, const char* name, int flags) {
  const long long deadline = MillisecondsNow() + kPeerWaitMilliseconds;
  for (bool first = true;; first = false) {
    const int fd = OpenAtRetrying(directory, name, flags | O_NONBLOCK);
    if (fd >= 0 || errno != ENXIO || MillisecondsNow() >= deadline) return fd;
    // A FIFO that the shared-directory rule refuses is not waited for (a
    // name of one step lies in `directory`).
    struct stat place {};
    struct stat fifo {};
    if (first && std::strchr(name, '/') == nullptr && fstatat(directory, "", &place, AT_EMPTY_PATH) == 0 &&
        fstatat(directory, name, &fifo, AT_SYMLINK_NOFOLLOW) == 0 && SharedDirectoryRefuses(place, fifo)) {
      errno = ENXIO;
      return -1;
    }
    const timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

bool IsFifo(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace dictumix
