/*
 * Picks the descriptor for reading keys, preferring one already open and opening the output's
 * terminal by name only as a last resort.
 */
#include "runtime/terminal/terminal_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/base/system_calls.h"

namespace dictumix {

bool SameDevice(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int TerminalInput(int inputFd, int outputFd, bool inputTerminal, bool outputTerminal, bool& owned) {
  owned = false;
  if (inputTerminal) return inputFd;
  if (!outputTerminal) return -1;
  const int flags = fcntl(outputFd, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) == O_RDWR) return outputFd;
  const char* name = ttyname(outputFd);
  if (name == nullptr) return -1;
  // A separate open has its own status flags, so O_NONBLOCK leaves outputFd blocking; O_NOCTTY
  // keeps the terminal from becoming the controlling one.
  const int fd = OpenRetrying(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  // The name may lead to another device, whose keys must not be read.
  if (!SameDevice(fd, outputFd)) {
    close(fd);
    return -1;
  }
  owned = true;
  return fd;
}

}  // namespace dictumix
