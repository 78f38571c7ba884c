#ifndef DICTUMIX_RUNTIME_FILES_PENDING_REPLACEMENT_H_
#define DICTUMIX_RUNTIME_FILES_PENDING_REPLACEMENT_H_

#include <string_view>

#include "runtime/files/new_file.h"
#include "runtime/files/overwrite.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// The replacement of one regular file open for writing, at the place its
// opening walked to and judged (FilePlace), in two steps, so that several
// files change together or not at all: Prepare makes and writes the new
// file beside the old one (NewFile; nothing a reader sees changes yet),
// Commit renames it over the old one, Abandon takes everything back. Every
// step works on the place's directory descriptor, so nothing is made or
// written outside it, whatever is swapped on the way meanwhile. Where the
// file cannot be replaced whole (other hard links to it, no new file
// allowed in its directory, the rename refused), the bytes go over the
// old ones in place (Overwrite, undone by Abandon where the descriptor is
// open for reading too) and Commit cuts the file to them. A place holding
// no file yet gets one only at Commit (or, where no new file can be made,
// a file created at Prepare and removed again by Abandon). The caller
// holds back the ending signals (SignalHold::Ending) from Prepare to
// Commit or Abandon. Abandoned when it goes, if neither was called.
class PendingReplacement {
 public:
  PendingReplacement() = default;
  ~PendingReplacement();
  PendingReplacement(const PendingReplacement&) = delete;
  PendingReplacement& operator=(const PendingReplacement&) = delete;

  // Prepares putting `bytes` (which, like `place`, must outlive the
  // replacement) at `place`, where the regular file open for writing as
  // `fd` is, or, with `fd` -1, where no file is yet. On a failure nothing
  // has changed.
  Replacement Prepare(const FilePlace& place, int fd, std::string_view bytes);
  // Puts the prepared bytes in place: 0, or the error value.
  int Commit();
  // Takes back what Prepare did.
  void Abandon();

 private:
  NewFile made_;                     // the new file, written; not made when the bytes went in place
  const FilePlace* place_ = nullptr;  // where it goes; null when nothing is prepared
  int fd_ = -1;                      // the file written in place, or the old one
  bool created_ = false;             // fd_ is a file Prepare created, to be removed by Abandon
  std::string_view bytes_;
  Overwrite inPlace_;                // the bytes written over the old ones, when no new file is made
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_PENDING_REPLACEMENT_H_
