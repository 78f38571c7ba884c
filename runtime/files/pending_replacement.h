#ifndef DICTUMIX_RUNTIME_FILES_PENDING_REPLACEMENT_H_
#define DICTUMIX_RUNTIME_FILES_PENDING_REPLACEMENT_H_

#include <string_view>

#include "runtime/files/new_file.h"
#include "runtime/files/overwrite.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// The replacement of one regular file open for writing, in two steps so
// that several files change together or not at all: Prepare writes a new
// file beside the old one (no reader sees a change), Commit renames it over
// the old one, Abandon takes everything back. Every step works on the
// place's directory descriptor, so nothing outside it is touched whatever
// is swapped meanwhile. A file that cannot be replaced whole is written
// over in place (Overwrite) and cut at Commit. The caller holds the ending
// signals back from Prepare to Commit or Abandon; abandoned when it goes.
class PendingReplacement {
 public:
  PendingReplacement() = default;
  ~PendingReplacement();
  PendingReplacement(const PendingReplacement&) = delete;
  PendingReplacement& operator=(const PendingReplacement&) = delete;

  // Prepares putting `bytes` (which, like `place`, must outlive this) where
  // `fd` is open for writing, or, with `fd` -1, where no file is yet. On a
  // failure nothing has changed.
  Replacement Prepare(const FilePlace& place, int fd, std::string_view bytes);
  // 0, or the error value.
  int Commit();
  // Takes back what Prepare did.
  void Abandon();

 private:
  NewFile made_;                      // not made when the bytes went in place
  const FilePlace* place_ = nullptr;  // null when nothing is prepared
  int fd_ = -1;
  bool created_ = false;              // Prepare created fd_; Abandon removes it
  std::string_view bytes_;
  Overwrite inPlace_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_PENDING_REPLACEMENT_H_
