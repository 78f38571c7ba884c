#ifndef DICTUMIX_RUNTIME_FILES_NEW_FILE_H_
#define DICTUMIX_RUNTIME_FILES_NEW_FILE_H_

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "runtime/files/in_place_write.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// What became of a replacement.
struct Replacement {
  int error = 0;         // 0 when done; else the errno value (a write taken in part: ENOSPC, EIO for a device)
  bool refused = false;  // the shared-directory rule refuses the name; nothing was changed
  std::string refusal{};  // then the diagnostic's text: what it refused and how to make it acceptable
  InPlaceRefusal inPlace = InPlaceRefusal::kNone;  // nothing was changed
};

// A file with other names must stay one file with them: only a regular
// file with one link is replaced by a new one.
bool ReplaceableWhole(const struct stat& status);

// The status a file created by the run gets: the permission bits under
// the umask, the owner and group the system gives it (-1: left alone).
struct stat CreatedFileStatus();

// The bits a display file made in the directory with the status
// `directory` gets beyond the umask's: in a directory a group shares
// (writable by the group and set-group-ID, not by everybody, so that what
// is made there is the group's) the group may read and write it, so that
// every member's run can replace it in turn; nothing elsewhere.
mode_t SharedGroupBits(const struct stat& directory);

// Writes `bytes` over the old contents of the regular file `fd` from its
// first byte on, all or nothing (Overwrite), then cuts it to their length:
// 0, or the error value.
int WriteInPlace(int fd, std::string_view bytes);

// Gives the unnamed (O_TMPFILE) file `fd` the name `name` in the directory
// `directory`, never over a file that has it: 0, or the error value
// (EEXIST when the name is taken). By its descriptor where the run may
// (CAP_DAC_READ_SEARCH), else through /proc.
int LinkUnnamedFile(int fd, int directory, const char* name);

// The error value of a write that was not taken whole: a file or a pipe
// that took a part without naming an error is full; a device is failing.
int WriteError(int error, bool device);

// A new file to take the place of the file at a FilePlace, made in the
// place's directory by descriptor, with the old file's permission bits,
// owner and group as far as the run may set them. It is unnamed (O_TMPFILE)
// until put in place; without O_TMPFILE the directory's new files share one
// directory .dictumix-XXXXXX, so a kill leaves at most one such name. The
// caller holds the ending signals back while it exists; removed when it
// goes, unless put in place.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes the new file in `place`'s directory with the permission bits,
  // owner and group of `old`: 0 when done; -1 when no new file can be made
  // there; otherwise the error value, nothing left.
  int Make(const FilePlace& place, const struct stat& old);
  // 0, or the error value of the write, the file removed.
  int Write(std::string_view bytes);
  // Open for reading and writing while made and not put in place; else -1.
  int Descriptor() const { return fd_; }
  // Names it, closes it and renames it over `place`'s name: 0 when done;
  // otherwise the new file is removed and nothing has changed: -1 when the
  // naming or the rename was refused, the error value of the closing
  // otherwise.
  int PutInPlace(const FilePlace& place);
  // Also whatever of it is in the directory.
  void Remove();
  // Neither put in place nor removed yet.
  bool Made() const { return fd_ >= 0 || !name_.empty(); }

  struct Staging;

 private:
  int fd_ = -1;
  int directory_ = -1;              // the place's directory, or the staging one
  std::string name_;                // empty while it has none
  std::shared_ptr<Staging> staging_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_NEW_FILE_H_
