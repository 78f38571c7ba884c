#ifndef DICTUMIX_RUNTIME_FILE_NAME_H_
#define DICTUMIX_RUNTIME_FILE_NAME_H_

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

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
  bool direct = false;   // the last step itself was neither a link nor a FIFO (or missing)
};

// Follows the symbolic links of the last step of `path` as FollowedName
// says, up to the system's limit of links; a missing file ends the way
// (and is then the file to create). Where the way is `shared` or `direct`,
// the file reached is to be opened as `path` without following links
// again, so that a link planted after the look cannot lead elsewhere (a
// direct name then found to be a link is looked at again); otherwise
// `path` itself is opened, the system following its links (also the links
// of /proc, such as /dev/stdout, which name no path). A direct name costs
// one look and none at its directory: the rule has nothing to decide.
FollowedName FollowLastStep(const std::string& path);

// Where a name that reaches no file would be: the directory its last step
// would be made in, by device and inode, and that last step. Two such
// names are one file when both directories are one directory and the last
// steps are equal bytes. A name whose directory cannot be looked at, or
// whose last step is empty, "." or "..", has no place and is judged by its
// full path (FullName) instead.
class MissingName {
 public:
  // The place of the name `path`, by one look at its directory. `missing`
  // tells that the name is known not to reach a file, which spares a
  // look-up when its full path is needed.
  explicit MissingName(const std::string& path, bool missing = true);

  // True when the place is known.
  bool Placed() const { return placed_; }
  // True when both names have a known place and it is the same place.
  bool SamePlace(const MissingName& other) const {
    return placed_ && other.placed_ && device_ == other.device_ && inode_ == other.inode_ && Step() == other.Step();
  }
  // Its full path (FullName), worked out when first asked for.
  const std::string& Full();

 private:
  friend class FileIdentity;
  MissingName() = default;

  std::string path_;      // the name as given
  bool missing_ = true;   // path_ is known to reach no file
  // Its last step, within path_.
  std::string_view Step() const { return std::string_view(path_).substr(stepStart_); }

  bool placed_ = false;   // device_, inode_ and stepStart_ hold its place
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::size_t stepStart_ = 0;  // where the last step starts in path_
  std::string fullName_;  // empty until first needed
};

// What the same-file rule knows of an open file. Two names denote the same
// file when they reach the same file (links included), or, for a name that
// reaches none, when they come to the same place (MissingName) or, where a
// place is not known, to the same full path (FullName).
class FileIdentity {
 public:
  // No file.
  FileIdentity() = default;
  // The file opened as `path` with status `status`. Its place and full
  // path are worked out from `path` when first asked for (the run never
  // changes its working directory, so a relative name keeps its meaning).
  FileIdentity(const std::string& path, const struct stat& status)
      : device_(status.st_dev), inode_(status.st_ino) {
    place_.path_ = path;
    place_.missing_ = false;
  }
  // The same, for a file that was the missing name `missing` just before
  // it was opened: what was found of `missing` is kept.
  FileIdentity(MissingName&& missing, const struct stat& status);

  // True when `status` is this file's: the same device and inode.
  bool Is(const struct stat& status) const { return status.st_dev == device_ && status.st_ino == inode_; }
  // True when the missing name `missing` is this file by the same-file rule.
  bool Names(MissingName& missing);

 private:
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool looked_ = false;       // place_ has been looked for
  MissingName place_;         // the name as opened; its place and full path once looked for
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILE_NAME_H_
