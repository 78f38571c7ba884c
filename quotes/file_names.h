#ifndef DICTUMIX_QUOTES_FILE_NAMES_H_
#define DICTUMIX_QUOTES_FILE_NAMES_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace dictumix::quotes {

// The failure a run's name rule (CheckedName) raises for the name `name`
// before it looks at the file system, or 0 for a name it takes.
int NameFailure(std::string_view name);

// The failure a run meets when it opens `name` for writing (creating it when
// it does not exist), found without opening or creating anything: 0 when it
// can, 75 "Path/File access error" for a directory or a refused access, 76
// "Path not found" for a missing directory on the way.
int WriteFailure(const std::string& name);

// What a name reaches, to tell whether two names denote the same file: an
// existing file by its device and inode (so links count), a missing one by
// its full path (FullName), as a run's same-file rule does.
struct NameIdentity {
  bool exists = false;  // true when the name reaches an existing file
  dev_t device = 0;     // when it exists
  ino_t inode = 0;      // when it exists
  std::string path;     // when it does not: the full path it would have
};

// The identity of `name`, relative to the current directory.
NameIdentity IdentityOf(const std::string& name);

// True when both identities denote the same file.
bool SameFile(const NameIdentity& a, const NameIdentity& b);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_FILE_NAMES_H_
