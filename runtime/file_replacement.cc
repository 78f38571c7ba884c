#include "runtime/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "runtime/directory_part.h"
#include "runtime/file_opening.h"
#include "runtime/shared_directory.h"
#include "runtime/signal_hold.h"
#include "runtime/system_calls.h"

namespace dictumix {

namespace {

// The temporary file a replacement is written to before it takes the
// file's place, in the same directory; mkostemp fills in the Xs.
constexpr char kTemporaryPattern[] = ".dictumix-XXXXXX";

// Writes `bytes` over the old contents of the regular file `fd` from its
// first byte on, in one write, then cuts it to their length: 0, or the
// error value.
int WriteInPlace(int fd, std::string_view bytes) {
  if (lseek(fd, 0, SEEK_SET) < 0) return errno;
  const WriteResult result = WriteWhole(fd, bytes, kFileWrites);
  if (!result.complete) return result.error;
  return CutRetrying(fd, static_cast<off_t>(bytes.size()));
}

// Puts `bytes` in the place of the regular file `target`, whose status is
// `old`: a new file in the same directory, given the old file's permission
// bits, owner and group (as far as the run may set them), written, then
// renamed over the old one. 0 when done; -1 when no new file can take the
// old one's place here (no new file allowed in the directory, or the
// rename refused), nothing having changed; otherwise the error value of
// the write, with nothing changed either.
int ReplaceWhole(const std::string& target, const struct stat& old, std::string_view bytes) {
  const std::string directory = DirectoryPart(target);
  std::string temporary;
  temporary.reserve(directory.size() + sizeof kTemporaryPattern + 1);
  temporary.append(directory).append("/").append(kTemporaryPattern);
  // From the new file's making to its rename or removal, no signal that
  // ends the run from outside may leave it behind.
  const SignalHold hold = SignalHold::Ending();
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The owner first: changing it clears the set-ID bits that fchmod sets.
  // Where the run may not give the old owner (or group), the new file
  // keeps the run's own.
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // The run's own group stays too.
  }
  int error = fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
  if (error == 0) {
    const WriteResult result = WriteWhole(fd, bytes, kFileWrites);
    if (!result.complete) error = result.error;
  }
  const int closeError = CloseDescriptor(fd);
  if (error == 0) error = closeError;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) == 0) return 0;
  if (error == 0) error = -1;  // the rename was refused
  unlink(temporary.c_str());
  return error;
}

// A file with other names must stay one file with them: only a regular
// file with one link is replaced by a new one.
bool ReplaceableWhole(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_nlink <= 1; }

}  // namespace

Replacement ReplaceOpenFile(const std::string& path, int fd, std::string_view bytes) {
  // The file the name leads to now, a link's target, under the same rule
  // as at the opening: a link planted since then is refused.
  const FollowedName followed = FollowLastStep(path);
  if (followed.refused) return Replacement{.refused = true};
  const std::string& target = followed.path;
  struct stat old {};
  if (stat(target.c_str(), &old) != 0 && fstat(fd, &old) != 0) old.st_mode = S_IFREG | 0644;
  // Anything but a regular file at the name now is written as it is.
  int error = -1;
  if (ReplaceableWhole(old)) error = ReplaceWhole(target, old, bytes);
  if (error == -1) error = WriteInPlace(fd, bytes);
  return Replacement{.error = error};
}

Replacement ReplaceFileAt(const std::string& path, std::string_view bytes) {
  const FollowedName followed = FollowLastStep(path);
  if (followed.refused) return Replacement{.refused = true};
  // The file the links lead to, looked at by its own name; a name whose
  // links lead to no path (the links of /proc, such as /dev/stdout) is
  // taken as it is, the system following its links.
  std::string target = followed.followed ? followed.path : path;
  struct stat old {};
  bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && target != path && stat(path.c_str(), &old) == 0) {
    target = path;
    exists = true;
  }
  const bool reached = target != path || followed.direct;
  if (!exists) {
    // A new file: the mode a created file gets, the owner and group the
    // system gives the new file in its directory.
    const mode_t mask = umask(0);
    umask(mask);
    old.st_mode = S_IFREG | (0666 & ~mask);
    old.st_uid = static_cast<uid_t>(-1);
    old.st_gid = static_cast<gid_t>(-1);
  }
  if (ReplaceableWhole(old)) {
    const int error = ReplaceWhole(target, old, bytes);
    if (error != -1) return Replacement{.error = error};
  }
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (reached ? O_NOFOLLOW : 0);
  const int fd = OpenForWritingWithoutWaiting(target.c_str(), flags);
  if (fd < 0) return Replacement{.error = errno};
  struct stat status {};
  int error = fstat(fd, &status) == 0 ? BlockAgain(fd, status) : errno;
  if (error == 0) {
    if (S_ISREG(status.st_mode)) {
      error = WriteInPlace(fd, bytes);
    } else {
      // A pipe or a device takes the bytes as they come.
      const SignalHold hold = SignalHold::Pipe(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
      const WriteResult result = WriteWhole(fd, bytes, S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? kFileWrites : kDeviceWrites);
      if (!result.complete) error = result.error;
    }
  }
  const int closeError = CloseDescriptor(fd);
  if (error == 0) error = closeError;
  if (error != 0 && !exists) unlink(target.c_str());
  return Replacement{.error = error};
}

}  // namespace dictumix
