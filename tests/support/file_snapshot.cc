/*
 * Walks the current directory for a comparable record of its entries, and ages entries so that a
 * later write moves their time. Both act on a symbolic link itself, not on its target.
 */
#include "tests/support/file_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <initializer_list>

#include "tests/support/test_files.h"

namespace dictumix::testing {

FileSnapshot Snapshot() {
  FileSnapshot files;
  DIR* directory = opendir(".");
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    lstat(name.c_str(), &status);
    // Only regular files are read: opening a FIFO could block, and a directory has no bytes to
    // give.
    const std::string bytes = S_ISREG(status.st_mode) ? dictumix::testing::ReadFile(name) : std::string();
    files[name] = {bytes, static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec};
  }
  closedir(directory);
  return files;
}

void AgeFiles(std::initializer_list<const char*> names) {
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* name : names) utimensat(AT_FDCWD, name, times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace dictumix::testing
