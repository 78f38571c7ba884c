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
  std::string refusal{};  // then what it refused and how to make it acceptable (as a run's diagnostic says it)
  InPlaceRefusal inPlace = InPlaceRefusal::kNone;  // a write in place refused (WriteWholeInPlace); nothing was changed
};

// A file with other names must stay one file with them: only a regular
// file with one link is replaced by a new one.
bool ReplaceableWhole(const struct stat& status);

// The status a file created by the run gets: the permission bits under
// the umask, the owner and group the system gives it (-1: left alone).
struct stat CreatedFileStatus();

// Writes `bytes` over the old contents of the regular file `fd` from its
// first byte on, all or nothing (Overwrite), then cuts it to their length:
// 0, or the error value.
int WriteInPlace(int fd, std::string_view bytes);

// The error value of a write that was not taken whole: a file or a pipe
// that took a part without naming an error is full; a device is failing.
int WriteError(int error, bool device);

// A new file that is to take the place of the file at a FilePlace, made in
// the place's directory and put there by descriptor (never by the name
// from the start), given the old file's permission bits, owner and group
// as far as the run may set them. It has no name (O_TMPFILE) until it is
// put in place, and then the name .dictumix-XXXXXX for that moment only.
// Where the file system offers no unnamed file, the new files of the
// directory are made in one directory .dictumix-XXXXXX of their own,
// removed with the last of them, so that a kill at any moment leaves at
// most one such name there. The caller holds the ending signals back
// (SignalHold::Ending) while a new file exists. Removed when it goes, if
// it was not put in place.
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
  // Appends `bytes`: 0, or the error value of the write, the file removed.
  int Write(std::string_view bytes);
  // A descriptor of the new file, open for reading and writing, while it
  // is made and not put in place; -1 otherwise.
  int Descriptor() const { return fd_; }
  // Names it, closes it and renames it over `place`'s name: 0 when done;
  // otherwise the new file is removed and nothing has changed: -1 when the
  // naming or the rename was refused, the error value of the closing
  // otherwise.
  int PutInPlace(const FilePlace& place);
  // Removes it and anything of it in the directory.
  void Remove();
  // True while it is made and neither put in place nor removed.
  bool Made() const { return fd_ >= 0 || !name_.empty(); }

  struct Staging;

 private:
  int fd_ = -1;
  int directory_ = -1;              // where its name is (the place's directory, or the staging one)
  std::string name_;                // its name there; empty while it has none
  std::shared_ptr<Staging> staging_;  // the directory of new files, where it is in one
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_NEW_FILE_H_
