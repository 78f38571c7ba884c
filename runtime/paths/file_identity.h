#ifndef DICTUMIX_RUNTIME_PATHS_FILE_IDENTITY_H_
#define DICTUMIX_RUNTIME_PATHS_FILE_IDENTITY_H_

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace dictumix {

// Where a name that reaches no file would be: its directory (device and
// inode) and last step. A name whose directory cannot be looked at, or
// whose last step is empty, "." or "..", has no place and is judged by its
// full path (FullName) instead.
class MissingName {
 public:
  // One look at its directory. `missing`, known, spares a look-up later.
  explicit MissingName(const std::string& path, bool missing = true);

  // False: judged by Full() instead.
  bool Placed() const { return placed_; }
  bool SamePlace(const MissingName& other) const {
    return placed_ && other.placed_ && device_ == other.device_ && inode_ == other.inode_ && Step() == other.Step();
  }
  // Worked out when first asked for.
  const std::string& Full();

 private:
  friend class FileIdentity;
  MissingName() = default;

  std::string path_;
  bool missing_ = true;   // path_ is known to reach no file
  std::string_view Step() const { return std::string_view(path_).substr(stepStart_); }

  bool placed_ = false;   // device_, inode_ and stepStart_ hold its place
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::size_t stepStart_ = 0;
  std::string fullName_;  // empty until first needed
};

// What the same-file rule knows of an open file: two names are one file
// when they reach the same file (links included), or, reaching none, the
// same place (MissingName) or else the same full path (FullName).
class FileIdentity {
 public:
  FileIdentity() = default;
  // The place and full path are worked out from `path` when first asked for
  // (the run never changes directory, so a relative name keeps its meaning).
  FileIdentity(const std::string& path, const struct stat& status)
      : device_(status.st_dev), inode_(status.st_ino) {
    place_.path_ = path;
    place_.missing_ = false;
  }
  // A file just made at `missing`: what was found of it is kept.
  FileIdentity(MissingName&& missing, const struct stat& status);
  // The file that opening `missing` for writing would make, judged before
  // it is made: no existing file is it.
  explicit FileIdentity(MissingName&& missing);

  bool Is(const struct stat& status) const {
    return made_ && status.st_dev == device_ && status.st_ino == inode_;
  }
  // By the same-file rule.
  bool Names(MissingName& missing);

 private:
  bool made_ = true;          // false for a file not made yet, without device and inode
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool looked_ = false;       // place_ has been looked for
  MissingName place_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FILE_IDENTITY_H_
