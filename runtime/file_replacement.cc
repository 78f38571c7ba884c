#include "runtime/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "runtime/directory_part.h"
#include "runtime/file_opening.h"
#include "runtime/shared_directory.h"
#include "runtime/signal_hold.h"
#include "runtime/system_calls.h"

namespace dictumix {

// A new file that is to take a file's place, once written.
struct NewFile {
  int fd = -1;             // open until it is put in place or removed
  std::string name;        // its name in the directory; empty while it is unnamed
  std::string directory;   // the directory it is in
};

namespace {

// The name a new file has while it is put in a file's place, in the same
// directory; the Xs are filled in with random letters.
constexpr char kTemporaryPattern[] = ".dictumix-XXXXXX";
constexpr std::size_t kRandomLetters = 6;
// How many random names are tried before a replacement gives up on naming.
constexpr int kNameTries = 100;

// The error value of a write that was not taken whole: a file or a pipe
// that took a part without naming an error is full; a device is failing.
int WriteError(const WriteResult& result, bool device) {
  if (result.error != kShortWrite) return result.error;
  return device ? EIO : ENOSPC;
}

// Writes `bytes` over the old contents of the regular file `fd` from its
// first byte on, all or nothing (Overwrite), then cuts it to their length:
// 0, or the error value.
int WriteInPlace(int fd, std::string_view bytes) {
  const int error = Overwrite().Write(fd, 0, bytes);
  return error == 0 ? CutRetrying(fd, static_cast<off_t>(bytes.size())) : error;
}

// `directory`/.dictumix-XXXXXX with the Xs made random.
std::string RandomName(const std::string& directory) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name;
  name.reserve(directory.size() + sizeof kTemporaryPattern + 1);
  name.append(directory).append("/").append(kTemporaryPattern);
  unsigned char random[kRandomLetters] = {};
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without random bytes, the time and the process still make names that
    // differ from try to try.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) * 2654435761u ^ static_cast<std::uint64_t>(getpid());
    for (unsigned char& byte : random) {
      byte = static_cast<unsigned char>(mixed);
      mixed = mixed >> 8 | mixed << 56;
    }
  }
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    name[name.size() - kRandomLetters + i] = kLetters[random[i] % (sizeof kLetters - 1)];
  }
  return name;
}

// Gives the unnamed file `fd` a free name in `directory`: 0 with the name
// in `name`, or the error value. By its descriptor where the run may
// (CAP_DAC_READ_SEARCH), else through /proc.
int NameUnnamedFile(int fd, const std::string& directory, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < kNameTries; ++tries) {
    name = RandomName(directory);
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != EEXIST &&
        linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    if (errno != EEXIST) break;
  }
  const int error = errno;
  name.clear();
  return error;
}

// Removes `made` and anything of it in the directory.
void RemoveNewFile(NewFile& made) {
  if (made.fd >= 0) CloseDescriptor(made.fd);
  if (!made.name.empty()) unlink(made.name.c_str());
  made = NewFile{};
}

// Makes a new file in the directory of the regular file `target`, whose
// status is `old`, given the old file's permission bits, owner and group
// (as far as the run may set them), and writes `bytes` to it. Unnamed
// (O_TMPFILE) where the file system allows, so that nothing of it is left
// when the run is killed before it is put in place; named
// .dictumix-XXXXXX otherwise. 0 when done; -1 when no new file can be made
// here; otherwise the error value of the write, with the new file removed.
// The caller holds the ending signals back until the new file is put in
// place or removed.
int MakeNewFile(const std::string& target, const struct stat& old, std::string_view bytes, NewFile& made) {
  made.directory = DirectoryPart(target);
  made.fd = OpenRetrying(made.directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC);
  if (made.fd < 0) {
    made.name = made.directory + "/" + kTemporaryPattern;
    made.fd = mkostemp(made.name.data(), O_CLOEXEC);
    if (made.fd < 0) {
      made = NewFile{};
      return -1;
    }
  }
  // The owner first: changing it clears the set-ID bits that fchmod sets.
  // Where the run may not give the old owner (or group), the new file
  // keeps the run's own.
  if (fchown(made.fd, old.st_uid, old.st_gid) != 0 && fchown(made.fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // The run's own group stays too.
  }
  int error = fchmod(made.fd, old.st_mode & 07777) == 0 ? 0 : errno;
  if (error == 0) {
    const WriteResult result = WriteWhole(made.fd, bytes, kFileWrites);
    if (!result.complete) error = WriteError(result, /*device=*/false);
  }
  if (error != 0) RemoveNewFile(made);
  return error;
}

// Puts the new file `made` in the place of `target`: named, if it is not
// yet, closed and renamed over it. 0 when done; otherwise the new file is
// removed and nothing has changed: -1 when the rename (or the naming) was
// refused, the error value of the closing otherwise.
int PutInPlace(NewFile& made, const std::string& target) {
  if (made.name.empty() && NameUnnamedFile(made.fd, made.directory, made.name) != 0) {
    RemoveNewFile(made);
    return -1;
  }
  const int error = CloseDescriptor(made.fd);
  made.fd = -1;
  if (error == 0 && rename(made.name.c_str(), target.c_str()) == 0) {
    made = NewFile{};
    return 0;
  }
  RemoveNewFile(made);
  return error == 0 ? -1 : error;
}

// Puts `bytes` in the place of the regular file `target`, whose status is
// `old`: a new file in the same directory (MakeNewFile), put in its place.
// 0 when done; -1 when no new file can take the old one's place here (no
// new file allowed in the directory, or the rename refused), nothing
// having changed; otherwise the error value of the write, with nothing
// changed either.
int ReplaceWhole(const std::string& target, const struct stat& old, std::string_view bytes) {
  // From the new file's making to its rename or removal, no signal that
  // ends the run from outside may leave it behind.
  const SignalHold hold = SignalHold::Ending();
  NewFile made;
  const int error = MakeNewFile(target, old, bytes, made);
  return error != 0 ? error : PutInPlace(made, target);
}

// A file with other names must stay one file with them: only a regular
// file with one link is replaced by a new one.
bool ReplaceableWhole(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_nlink <= 1; }

}  // namespace

PendingReplacement::PendingReplacement() : made_(std::make_unique<NewFile>()) {}

PendingReplacement::~PendingReplacement() { Abandon(); }

Replacement PendingReplacement::Prepare(const std::string& path, int fd, std::string_view bytes) {
  Abandon();
  // The file the name leads to now, a link's target, under the same rule
  // as at the opening: a link planted since then is refused.
  const FollowedName followed = FollowLastStep(path);
  if (followed.refused) return Replacement{.refused = true};
  target_ = followed.path;
  struct stat old {};
  if (stat(target_.c_str(), &old) != 0 && fstat(fd, &old) != 0) old.st_mode = S_IFREG | 0644;
  // Anything but a regular file of one link at the name now is written in
  // place, as it is.
  int error = ReplaceableWhole(old) ? MakeNewFile(target_, old, bytes, *made_) : -1;
  if (error == -1) error = inPlace_.Write(fd, 0, bytes);
  if (error != 0) return Replacement{.error = error};
  fd_ = fd;
  bytes_ = bytes;
  return Replacement{};
}

int PendingReplacement::Commit() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  if (made_->fd < 0 && made_->name.empty()) return CutRetrying(fd, static_cast<off_t>(bytes_.size()));
  const int error = PutInPlace(*made_, target_);
  return error == -1 ? WriteInPlace(fd, bytes_) : error;
}

void PendingReplacement::Abandon() {
  if (fd_ < 0) return;
  fd_ = -1;
  if (made_->fd >= 0 || !made_->name.empty()) {
    RemoveNewFile(*made_);
    return;
  }
  inPlace_.Undo();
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
      const bool stream = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
      const SignalHold hold = SignalHold::Pipe(stream);
      const WriteResult result = WriteWhole(fd, bytes, stream ? kFileWrites : kDeviceWrites);
      if (!result.complete) error = WriteError(result, /*device=*/!stream);
    }
  }
  const int closeError = CloseDescriptor(fd);
  if (error == 0) error = closeError;
  if (error != 0 && !exists) unlink(target.c_str());
  return Replacement{.error = error};
}

}  // namespace dictumix
