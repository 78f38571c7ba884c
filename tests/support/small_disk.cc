/*
 * Mounts a small tmpfs that only the calling process's namespace sees, and uses up its space.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dictumix::testing {

bool MountSmallDisk(const std::string& directory, const std::string& size) {
  // The private remount must come before the tmpfs mount: with shared propagation the new mount
  // would spread to the namespace left behind.
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mkdir(directory.c_str(), 0755) == 0 &&
         mount("tmpfs", directory.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

void FillDisk(const std::string& directory) {
  const int filler = open((directory + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string page(4096, 'f');
  while (filler >= 0 && write(filler, page.data(), page.size()) > 0) {
  }
  if (filler >= 0) close(filler);
}

}  // namespace dictumix::testing
