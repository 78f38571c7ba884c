/*
 * Opens files so that neither an absent FIFO peer nor a link swapped in at the last moment can
 * hold up or divert the run. OpenFollowingSafely resolves the name and hands the result to the
 * opening function it is given. Descriptors opened without blocking go through BlockAgain before
 * ordinary reads and writes.
 */
#include "runtime/file_opening.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/clock.h"
#include "runtime/file_failures.h"
#include "runtime/shared_directory.h"
#include "runtime/system_calls.h"

namespace dictumix {

int BlockAgain(int fd, const struct stat& status) {
  if (S_ISREG(status.st_mode)) return 0;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return errno;
  return 0;
}

bool FifoHasWriter(int fd) {
  const long long deadline = MillisecondsNow() + kPeerWaitMilliseconds;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const long long left = deadline - MillisecondsNow();
    // The time left is worked out anew after each interrupted poll, so signals cannot stretch the
    // wait. The clamp to 0 matters because a negative timeout makes poll wait without limit.
    const int n = poll(&ready, 1, static_cast<int>(std::max(left, 0LL)));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR || left <= 0) return false;
  }
}

int OpenForWritingWithoutWaiting(const char* path, int flags) {
  const long long deadline = MillisecondsNow() + kPeerWaitMilliseconds;
  for (;;) {
    const int fd = OpenRetrying(path, flags | O_NONBLOCK);
    // ENXIO is how a non-blocking, write-only open reports a FIFO without a reader. Only that is
    // retried, every 2 ms, so roughly 250 times in the 500 ms allowed.
    if (fd >= 0 || errno != ENXIO || MillisecondsNow() >= deadline) return fd;
    const timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

int OpenFollowingSafely(const std::string& path, int flags, OpenFunction open, FailureLocation where,
                        const FailureSubject& subject) {
  for (bool lookedAgain = false;; lookedAgain = true) {
    const FollowedName followed = FollowLastStep(path);
    if (followed.refused) throw PlantedInSharedDirectory(subject, where);
    if (!followed.followed || (!followed.shared && !followed.direct)) return open(path.c_str(), flags);
    const int fd = open(followed.path.c_str(), flags | O_NOFOLLOW);
    if (fd >= 0 || errno != ELOOP) return fd;
    // A link put there after the look: refused as a planted link is, or,
    // at a name that was no link, looked at again once under the rule.
    struct stat status {};
    if (lstat(followed.path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      if (followed.shared) throw PlantedInSharedDirectory(subject, where);
      if (!lookedAgain) continue;
    }
    // lstat may have overwritten errno, and callers read the open's failure from it.
    errno = ELOOP;
    return fd;
  }
}

bool IsFifo(const std::string& path) {
  // stat follows links, and a name it cannot reach counts as no FIFO.
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace dictumix
