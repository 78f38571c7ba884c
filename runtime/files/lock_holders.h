#ifndef DICTUMIX_RUNTIME_FILES_LOCK_HOLDERS_H_
#define DICTUMIX_RUNTIME_FILES_LOCK_HOLDERS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dictumix {

inline constexpr std::size_t kMostLockHoldersNamed = 4;

// A lock that a line of the system's lock table shows held.
struct HeldLock {
  std::string pid;  // as the line spells it
  dev_t device = 0;
  ino_t inode = 0;
};

// The lock that `line` of /proc/locks shows held, as in
// "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; none for a waiter's
// line ("->"), a lock owned by no process (an open file description's
// lock shows a number that is not a pid), or a line of another form.
std::optional<HeldLock> ParseLockLine(std::string_view line);

// The processes that `lockTable` shows holding a lock on `file`, as
// "process PID (COMMAND)" or "process PID": each once, at most
// kMostLockHoldersNamed, in the table's order; none where it cannot be read.
std::vector<std::string> LockHolders(const struct stat& file, const char* lockTable = "/proc/locks");

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_LOCK_HOLDERS_H_
