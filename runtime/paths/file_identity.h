#ifndef DICTUMIX_RUNTIME_PATHS_FILE_IDENTITY_H_
#define DICTUMIX_RUNTIME_PATHS_FILE_IDENTITY_H_

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace dictumix {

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
  // The file that opening the missing name `missing` for writing would
  // make, judged before it is made: no file there now is it, and a missing
  // name is it when it comes to the same place.
  explicit FileIdentity(MissingName&& missing);

  // True when `status` is this file's: the same device and inode.
  bool Is(const struct stat& status) const {
    return made_ && status.st_dev == device_ && status.st_ino == inode_;
  }
  // True when the missing name `missing` is this file by the same-file rule.
  bool Names(MissingName& missing);

 private:
  bool made_ = true;          // false for a file not made yet: it has no device and inode
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool looked_ = false;       // place_ has been looked for
  MissingName place_;         // the name as opened; its place and full path once looked for
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FILE_IDENTITY_H_
