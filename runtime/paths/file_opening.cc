#include "runtime/paths/file_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/paths/file_failures.h"
#include "runtime/paths/path_walk.h"
#include "runtime/paths/shared_directory.h"
#include "runtime/base/system_calls.h"

namespace dictumix {

namespace {

// Failure 75 for `subject`: the rule refused `found`, at its last step
// (`lastStep`) or on the way to it. The name itself, when no link led
// there, is named as the subject; anything else by the name it was
// reached by.
[[noreturn]] void Refuse(const PathWalk& walk, bool lastStep, const struct stat& found,
                         const FailureSubject& subject, FailureLocation where) {
  const bool itself = lastStep && !walk.Followed();
  throw RefusedInSharedDirectory(subject, itself ? std::string() : walk.Reached(), found, where);
}

}  // namespace

int OpenFollowingSafely(const std::string& path, int flags, OpenFunction open, FailureLocation where,
                        const FailureSubject& subject, struct stat& status, FilePlace* place, WalkTrust trust) {
  PathWalk walk(path, trust);
  for (;;) {
    if (!walk.ToLastStep()) {
      if (walk.Refused()) Refuse(walk, /*lastStep=*/false, walk.RefusedStatus(), subject, where);
      // As the system's open: a directory's name cannot be created as a file.
      errno = walk.FailedAtEndingDirectory() && (flags & O_CREAT) != 0 ? EISDIR : walk.Error();
      return -1;
    }
    const char* step = walk.Step().c_str();
    const int fd = open(walk.Directory(), step, walk.SystemFollows() ? flags : flags | O_NOFOLLOW);
    if (fd < 0) {
      const int error = errno;
      // A link at the last step, there from the start or put there since
      // the walk began: judged and followed as every link on the way.
      if (error == ELOOP && !walk.SystemFollows()) {
        if (walk.FollowLink()) continue;
        if (walk.Refused()) Refuse(walk, /*lastStep=*/true, walk.RefusedStatus(), subject, where);
        errno = walk.Error();
        return -1;
      }
      // A FIFO nobody reads: one the rule refuses is refused as such.
      struct stat found {};
      if (error == ENXIO && fstatat(walk.Directory(), step, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
          walk.Refuses(found)) {
        Refuse(walk, /*lastStep=*/true, found, subject, where);
      }
      if (place != nullptr) *place = walk.TakePlace();
      errno = error;
      return -1;
    }
    if (fstat(fd, &status) != 0) {
      const int error = errno;
      CloseDescriptor(fd);
      errno = error;
      return -1;
    }
    // O_PATH opens a link at the last step itself: judged and followed.
    if (S_ISLNK(status.st_mode) && !walk.SystemFollows()) {
      CloseDescriptor(fd);
      if (walk.FollowLink()) continue;
      if (walk.Refused()) Refuse(walk, /*lastStep=*/true, walk.RefusedStatus(), subject, where);
      errno = walk.Error();
      return -1;
    }
    // Judged on what was opened: nothing is read from or written to a
    // file the rule refuses.
    if (walk.Refuses(status)) {
      CloseDescriptor(fd);
      Refuse(walk, /*lastStep=*/true, status, subject, where);
    }
    if (place != nullptr) *place = walk.TakePlace();
    return fd;
  }
}

}  // namespace dictumix
