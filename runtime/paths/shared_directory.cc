#include "runtime/paths/shared_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/base/system_calls.h"

namespace dictumix {

namespace {

// True when the system keeps users from linking to files they neither own
// nor may read and write (fs.protected_hardlinks), looked at once. Where it
// cannot be told, it does not.
bool HardLinksProtected() {
  static const bool kProtected = [] {
    const int fd = OpenRetrying("/proc/sys/fs/protected_hardlinks", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    char setting = '0';
    const bool read = ReadRetrying(fd, &setting, 1) == 1;
    CloseDescriptor(fd);
    return read && setting != '0';
  }();
  return kProtected;
}

}  // namespace

bool OthersMayWrite(const struct stat& directory) { return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

bool SharedDirectoryJudges(const struct stat& file) {
  return S_ISLNK(file.st_mode) || S_ISFIFO(file.st_mode) || S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode) ||
         (S_ISREG(file.st_mode) && file.st_nlink > 1);
}

bool SharedDirectoryRefuses(const struct stat& directory, const struct stat& file) {
  if (!OthersMayWrite(directory) || !SharedDirectoryJudges(file)) return false;
  // Where users may link only to files they own (or may read and write,
  // regular files alone), a link, FIFO or device owned by root was made by
  // root: no user can give one to root.
  const bool trusted = file.st_uid == geteuid() || file.st_uid == directory.st_uid ||
                       (file.st_uid == 0 && HardLinksProtected());
  if (!trusted) return true;
  return S_ISREG(file.st_mode) && !HardLinksProtected();
}

bool SteeringFileRefused(const struct stat* directory, const struct stat& file) {
  if (file.st_uid == 0 || file.st_uid == geteuid()) return false;
  return directory == nullptr || (OthersMayWrite(*directory) && file.st_uid != directory->st_uid);
}

}  // namespace dictumix
