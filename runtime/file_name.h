#ifndef DICTUMIX_RUNTIME_FILE_NAME_H_
#define DICTUMIX_RUNTIME_FILE_NAME_H_

#include <sys/stat.h>

#include <string>

#include "runtime/run_time_error.h"
#include "runtime/text.h"

namespace dictumix {

// The name rule: the bytes of `name` as a path. Failure 52 at `where` for
// an empty name, 64 for a name holding a control byte, one of *?"+,;<=>[]|
// or a colon anywhere but after a leading drive letter. The diagnostic of
// an empty name is the role's, when it has one; the others name the name
// and the role's description.
std::string CheckedName(const Text& name, FailureLocation where, const FileRole& role = {});

// `path` made absolute against the current directory, as it stands; `path`
// itself when the current directory cannot be told.
std::string AbsoluteName(const std::string& path);

// The full path of the name `absolute` (made absolute by AbsoluteName):
// the longest leading part that exists with its symbolic links resolved,
// then the rest in lexical normal form (single separators, no "." steps,
// each "name/.." taken out, ".." at the root dropped). Case matters. A part
// that cannot be examined leaves the lexical form alone; a name that is not
// absolute stays as it is. `missing` tells that the whole name is known
// not to reach a file, which spares one look-up.
std::string FullName(const std::string& absolute, bool missing = false);

// A name with the symbolic links of its last step followed under the rule
// for directories that other users may write to (group- or world-writable,
// sticky or not): a symbolic link there is followed, and a FIFO there
// opened, only when it belongs to the run's user or to the directory's
// owner. So a link or a FIFO planted in a shared directory by someone else
// cannot make the run write through it or wait on it. The directories on
// the way to the last step are taken as they are.
struct FollowedName {
  std::string path;      // the file reached
  bool refused = false;  // the rule refuses a link or FIFO on the way
  bool followed = true;  // false when the links were not all followed (a loop)
  bool shared = false;   // a step of the way lies in a directory others may write to
};

// Follows the symbolic links of the last step of `path` as FollowedName
// says, up to the system's limit of links; a missing file ends the way
// (and is then the file to create). Where the way is `shared`, the file
// reached is to be opened as `path` without following links again, so that
// a link planted after the look cannot lead elsewhere; otherwise `path`
// itself is opened, the system following its links (also the links of
// /proc, such as /dev/stdout, which name no path).
FollowedName FollowLastStep(const std::string& path);

// What the same-file rule knows of an open file. Two names denote the same
// file when they reach the same file (links included), or, for a name that
// reaches none, when they come to the same full path (FullName).
class FileIdentity {
 public:
  // No file.
  FileIdentity() = default;
  // The file opened as `path` with status `status`. `fullName` is the full
  // path, when it was worked out already; otherwise it is worked out from
  // `path` when first asked for (the run never changes its working
  // directory, so a relative name keeps its meaning).
  FileIdentity(const std::string& path, const struct stat& status, std::string fullName);

  // True when `status` is this file's: the same device and inode.
  bool Is(const struct stat& status) const { return status.st_dev == device_ && status.st_ino == inode_; }
  // True when this file's full path is `fullName`.
  bool HasFullName(const std::string& fullName);

 private:
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string name_;          // the name as opened, when fullName_ is still empty
  std::string fullName_;      // its full path, empty until first needed
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILE_NAME_H_
