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

// The most processes LockHolders names.
inline constexpr std::size_t kMostLockHoldersNamed = 4;

// A lock that a line of the system's lock table shows held.
struct HeldLock {
  std::string pid;  // the holder's process number, as the line spells it
  dev_t device = 0;  // the locked file's device
  ino_t inode = 0;   // and its inode
};

// The lock held that `line` of the lock table shows, as in
// "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF" (device numbers in
// hexadecimal, the inode in decimal); none for a waiter's line (with "->"
// after the line's number), a lock without a process of its own (a number
// that is not a process's, as an open file description's lock shows), or a
// line of another form.
std::optional<HeldLock> ParseLockLine(std::string_view line);

// The processes that the lock table at `lockTable` (the system's by
// default) shows holding a lock on `file` (matched by its device and
// inode), as "process PID (COMMAND)", or "process PID" where its command
// cannot be read: each once, at most kMostLockHoldersNamed, in the table's
// order. None where the table cannot be read.
std::vector<std::string> LockHolders(const struct stat& file, const char* lockTable = "/proc/locks");

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_LOCK_HOLDERS_H_
