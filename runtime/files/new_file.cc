#include "runtime/files/new_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/base/system_calls.h"
#include "runtime/files/overwrite.h"

namespace dictumix {

namespace {

// A new file's name while it is put in place, and a staging directory's.
constexpr char kTemporaryPattern[] = ".dictumix-XXXXXX";
constexpr std::size_t kRandomLetters = 6;
// How many random names are tried before a replacement gives up on naming.
constexpr int kNameTries = 100;

std::string RandomName() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = kTemporaryPattern;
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
// in `name`, or the error value.
int NameUnnamedFile(int fd, int directory, std::string& name) {
  int error = EEXIST;
  for (int tries = 0; tries < kNameTries && error == EEXIST; ++tries) {
    name = RandomName();
    error = LinkUnnamedFile(fd, directory, name.c_str());
  }
  if (error != 0) name.clear();
  return error;
}

}  // namespace

int LinkUnnamedFile(int fd, int directory, const char* name) {
  if (linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), directory, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// A directory of new files, made in a directory where no unnamed file can
// be made, shared by the new files made there at one time and removed
// with the last of them.
struct NewFile::Staging {
  int parent = AT_FDCWD;  // the directory it is in: a descriptor of its own, or AT_FDCWD
  std::string name;       // its name there
  int fd = -1;            // the directory itself
  dev_t device = 0;       // the parent's identity, to find it again
  ino_t inode = 0;
  int files = 0;          // the new files made in it so far, which name them

  ~Staging() {
    if (fd >= 0) CloseDescriptor(fd);
    if (!name.empty()) unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    if (parent >= 0) CloseDescriptor(parent);
  }

  // The one in use in `directory` or a new one; null when none can be made.
  static std::shared_ptr<Staging> In(int directory) {
    static std::vector<std::weak_ptr<Staging>> inUse;
    struct stat status {};
    if (fstatat(directory, "", &status, AT_EMPTY_PATH) != 0) return nullptr;
    for (const std::weak_ptr<Staging>& held : inUse) {
      std::shared_ptr<Staging> staging = held.lock();
      if (staging && staging->device == status.st_dev && staging->inode == status.st_ino) return staging;
    }
    std::erase_if(inUse, [](const std::weak_ptr<Staging>& held) { return held.expired(); });
    auto staging = std::make_shared<Staging>();
    staging->device = status.st_dev;
    staging->inode = status.st_ino;
    if (directory != AT_FDCWD) {
      staging->parent = fcntl(directory, F_DUPFD_CLOEXEC, 0);
      if (staging->parent < 0) return nullptr;
    }
    for (int tries = 0; tries < kNameTries; ++tries) {
      staging->name = RandomName();
      if (mkdirat(staging->parent, staging->name.c_str(), 0700) == 0) break;
      staging->name.clear();
      if (errno != EEXIST) break;
    }
    if (staging->name.empty()) return nullptr;
    // Made: from here on it goes with the object. Only a directory of the
    // run's own, as made, takes the new files; another one put at its name
    // meanwhile is left alone.
    staging->fd = OpenAtRetrying(staging->parent, staging->name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (staging->fd < 0) return nullptr;
    struct stat made {};
    if (fstat(staging->fd, &made) != 0 || made.st_uid != geteuid() || (made.st_mode & 077) != 0) {
      staging->name.clear();
      return nullptr;
    }
    inUse.push_back(staging);
    return staging;
  }
};

bool ReplaceableWhole(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_nlink <= 1; }

struct stat CreatedFileStatus() {
  const mode_t mask = umask(0);
  umask(mask);
  struct stat created {};
  created.st_mode = S_IFREG | (0666 & ~mask);
  created.st_nlink = 1;
  created.st_uid = static_cast<uid_t>(-1);
  created.st_gid = static_cast<gid_t>(-1);
  return created;
}

mode_t SharedGroupBits(const struct stat& directory) {
  const bool shared = (directory.st_mode & (S_ISGID | S_IWGRP)) == (S_ISGID | S_IWGRP) &&
                      (directory.st_mode & S_IWOTH) == 0;
  return shared ? S_IRGRP | S_IWGRP : 0;
}

int WriteInPlace(int fd, std::string_view bytes) {
  const int error = Overwrite().Write(fd, 0, bytes);
  return error == 0 ? CutRetrying(fd, static_cast<off_t>(bytes.size())) : error;
}

int WriteError(int error, bool device) {
  if (error != kShortWrite) return error;
  return device ? EIO : ENOSPC;
}

NewFile::~NewFile() { Remove(); }

int NewFile::Make(const FilePlace& place, const struct stat& old) {
  Remove();
  directory_ = place.Directory();
  fd_ = OpenAtRetrying(directory_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    staging_ = Staging::In(directory_);
    if (!staging_) return -1;
    directory_ = staging_->fd;
    name_ = std::to_string(++staging_->files);
    fd_ = OpenAtRetrying(directory_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
      name_.clear();
      staging_.reset();
      return -1;
    }
  }
  // The owner first: changing it clears the set-ID bits that fchmod sets.
  // Where the run may not give the old owner (a member of a rotation that
  // a group shares), the new file is the run's user's, with the old group
  // and mode, so every member's run can still replace it. Where it cannot
  // keep the group either, a new file would lock the group's other
  // members out: the old file is written in place instead.
  if (fchown(fd_, old.st_uid, old.st_gid) != 0 && fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
    struct stat now {};
    if (old.st_gid != static_cast<gid_t>(-1) && (fstat(fd_, &now) != 0 || now.st_gid != old.st_gid)) {
      Remove();
      return -1;
    }
  }
  const int error = fchmod(fd_, old.st_mode & 07777) == 0 ? 0 : errno;
  if (error != 0) Remove();
  return error;
}

int NewFile::Write(std::string_view bytes) {
  const WriteResult result = WriteWhole(fd_, bytes, kFileWrites);
  if (result.complete) return 0;
  Remove();
  return WriteError(result.error, /*device=*/false);
}

int NewFile::PutInPlace(const FilePlace& place) {
  if (name_.empty()) {
    directory_ = place.Directory();
    if (NameUnnamedFile(fd_, directory_, name_) != 0) {
      Remove();
      return -1;
    }
  }
  const int error = CloseDescriptor(fd_);
  fd_ = -1;
  if (error == 0 && renameat(directory_, name_.c_str(), place.Directory(), place.Name().c_str()) == 0) {
    name_.clear();
    staging_.reset();
    return 0;
  }
  Remove();
  return error == 0 ? -1 : error;
}

void NewFile::Remove() {
  if (fd_ >= 0) CloseDescriptor(fd_);
  fd_ = -1;
  if (!name_.empty()) unlinkat(directory_, name_.c_str(), 0);
  name_.clear();
  staging_.reset();
}

}  // namespace dictumix
