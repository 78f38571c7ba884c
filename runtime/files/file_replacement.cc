#include "runtime/files/file_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/base/clock.h"
#include "runtime/base/directory_part.h"
#include "runtime/paths/file_opening.h"
#include "runtime/paths/shared_directory.h"
#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"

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
    // Without random bytes, the clock, a count of the names made and the
    // process still make names that differ from try to try.
    static std::uint64_t made = 0;
    std::uint64_t mixed = (static_cast<std::uint64_t>(MillisecondsNow()) + ++made) * 2654435761u ^
                          static_cast<std::uint64_t>(getpid());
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
// (as far as the run may set them), open for reading and writing. Unnamed
// (O_TMPFILE) where the file system allows, so that nothing of it is left
// when the run is killed before it is put in place; named
// .dictumix-XXXXXX otherwise. 0 when done; -1 when no new file can be made
// here; otherwise the error value, with the new file removed. The caller
// holds the ending signals back until the new file is put in place or
// removed.
int MakeNewFile(const std::string& target, const struct stat& old, NewFile& made) {
  made.directory = DirectoryPart(target);
  made.fd = OpenRetrying(made.directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC);
  if (made.fd < 0) {
    made.name = made.directory + "/" + kTemporaryPattern;
    made.fd = mkostemp(made.name.data(), O_CLOEXEC);
    if (made.fd < 0) {
      made = NewFile{};
      return -1;
    }
  }
  // The owner first: changing it clears the set-ID bits that fchmod sets.
  // Where the run may not give the old owner (a member of a rotation that
  // a group shares), the new file is the run's user's, with the old group
  // and mode, so every member's run can still replace it. Where it cannot
  // keep the group either, a new file would lock the group's other
  // members out: the old file is written in place instead.
  if (fchown(made.fd, old.st_uid, old.st_gid) != 0 && fchown(made.fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    struct stat now {};
    if (old.st_gid != static_cast<gid_t>(-1) && (fstat(made.fd, &now) != 0 || now.st_gid != old.st_gid)) {
      RemoveNewFile(made);
      return -1;
    }
  }
  const int error = fchmod(made.fd, old.st_mode & 07777) == 0 ? 0 : errno;
  if (error != 0) RemoveNewFile(made);
  return error;
}

// Appends `bytes` to the new file `made`: 0, or the error value of the
// write, with the new file removed.
int WriteNewFile(NewFile& made, std::string_view bytes) {
  const WriteResult result = WriteWhole(made.fd, bytes, kFileWrites);
  if (result.complete) return 0;
  RemoveNewFile(made);
  return WriteError(result, /*device=*/false);
}

// MakeNewFile, then `bytes` written to it (WriteNewFile).
int MakeAndWriteNewFile(const std::string& target, const struct stat& old, std::string_view bytes, NewFile& made) {
  const int error = MakeNewFile(target, old, made);
  return error != 0 ? error : WriteNewFile(made, bytes);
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
  int error = ReplaceableWhole(old) ? MakeAndWriteNewFile(target_, old, bytes, *made_) : -1;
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

// What a name leads to, looked at before its file is replaced.
struct NameLook {
  bool refused = false;  // the shared-directory rule refuses the name
  std::string target;    // the file to replace: the name, or where its links lead
  struct stat old {};    // its status; for a missing file, what a created file gets
  bool exists = false;   // a file is there
  bool reached = false;  // it is to be opened without following links again
};

namespace {

// Looks at the name `path` under the shared-directory rule (FollowLastStep)
// for a replacement by name.
NameLook LookAtName(const std::string& path) {
  NameLook look;
  const FollowedName followed = FollowLastStep(path);
  if (followed.refused) {
    look.refused = true;
    return look;
  }
  // The file the links lead to, looked at by its own name; a name whose
  // links lead to no path (the links of /proc, such as /dev/stdout) is
  // taken as it is, the system following its links.
  look.target = followed.followed ? followed.path : path;
  look.exists = stat(look.target.c_str(), &look.old) == 0;
  if (!look.exists && look.target != path && stat(path.c_str(), &look.old) == 0) {
    look.target = path;
    look.exists = true;
  }
  look.reached = look.target != path || followed.direct;
  if (!look.exists) {
    // A new file: the mode a created file gets, the owner and group the
    // system gives the new file in its directory.
    const mode_t mask = umask(0);
    umask(mask);
    look.old.st_mode = S_IFREG | (0666 & ~mask);
    look.old.st_uid = static_cast<uid_t>(-1);
    look.old.st_gid = static_cast<gid_t>(-1);
  }
  return look;
}

// Writes `bytes` to the file that `look` found, opened by its name, where
// it cannot be replaced whole: over a regular file in place, all or nothing
// (WriteInPlace), to a pipe or a device as they come. A file created here
// that fails is removed.
Replacement WriteAtName(const NameLook& look, std::string_view bytes) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (look.reached ? O_NOFOLLOW : 0);
  const int fd = OpenForWritingWithoutWaiting(look.target.c_str(), flags);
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
  if (error != 0 && !look.exists) unlink(look.target.c_str());
  return Replacement{.error = error};
}

// The contents of the regular file `fd` from its first byte: 0 with them in
// `bytes`, or the error value.
int ReadBack(int fd, std::string& bytes) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return errno;
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

StreamedReplacement::StreamedReplacement() : made_(std::make_unique<NewFile>()) {}

StreamedReplacement::~StreamedReplacement() { Abandon(); }

Replacement StreamedReplacement::Begin(const std::string& path) {
  Abandon();
  path_ = path;
  look_ = std::make_unique<NameLook>(LookAtName(path));
  if (look_->refused) {
    look_.reset();
    return Replacement{.refused = true};
  }
  if (ReplaceableWhole(look_->old)) {
    hold_.reset(new SignalHold(SignalHold::Ending()));
    const int error = MakeNewFile(look_->target, look_->old, *made_);
    if (error > 0) {
      Abandon();
      return Replacement{.error = error};
    }
    if (error == -1) hold_.reset();
  }
  // Without a new file the bytes are gathered for WriteAtName.
  return Replacement{};
}

int StreamedReplacement::Add(std::string_view bytes) {
  if (!look_) return EBADF;
  if (made_->fd < 0) {
    gathered_.append(bytes);
    return 0;
  }
  int error = WriteNewFile(*made_, bytes);
  // A signal that ends the run takes the new file away before it ends the
  // process, the old file as it was.
  if (error == 0 && SignalHold::EndingSignalWaits()) error = EINTR;
  if (error != 0) Abandon();
  return error;
}

Replacement StreamedReplacement::Finish() {
  if (!look_) return Replacement{.error = EBADF};
  if (made_->fd < 0) {
    const Replacement written = WriteAtName(*look_, gathered_);
    Abandon();
    return written;
  }
  // The name followed again: a link planted on its way since Begin is
  // refused, and so is the replacement.
  if (FollowLastStep(path_).refused) {
    Abandon();
    return Replacement{.refused = true};
  }
  if (SignalHold::EndingSignalWaits()) {
    Abandon();
    return Replacement{.error = EINTR};
  }
  // A second descriptor keeps the bytes readable in case the rename is
  // refused and they must be written in place instead.
  const int reader = fcntl(made_->fd, F_DUPFD_CLOEXEC, 0);
  const int readerError = reader < 0 ? errno : 0;
  int error = PutInPlace(*made_, look_->target);
  Replacement done{.error = error};
  if (error == -1) {
    error = reader < 0 ? readerError : ReadBack(reader, gathered_);
    done = error == 0 ? WriteAtName(*look_, gathered_) : Replacement{.error = error};
  }
  if (reader >= 0) CloseDescriptor(reader);
  Abandon();
  return done;
}

void StreamedReplacement::Abandon() {
  if (made_->fd >= 0 || !made_->name.empty()) RemoveNewFile(*made_);
  look_.reset();
  gathered_ = std::string();
  hold_.reset();
}

}  // namespace dictumix
