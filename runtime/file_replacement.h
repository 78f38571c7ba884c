#ifndef DICTUMIX_RUNTIME_FILE_REPLACEMENT_H_
#define DICTUMIX_RUNTIME_FILE_REPLACEMENT_H_

#include <string>
#include <string_view>

namespace dictumix {

// Putting new contents in a file's place as a whole. A regular file is
// replaced: a new file in its directory (the target's, for a symbolic
// link, which stays a link), given the old file's permission bits, owner
// and group as far as the run may set them, written and renamed over it,
// so a reader sees the old contents or the new ones and nothing between.
// Where that cannot be done (no new file allowed in the directory, other
// hard links to the file, the rename refused) the bytes are written over
// the old ones in one write and the file cut to them. A pipe or a device
// is written to. No temporary file outlives a replacement, but for a
// SIGKILL in the middle of it.

// What became of a replacement.
struct Replacement {
  int error = 0;          // 0 when done; else the errno value (kShortWrite for a write taken in part)
  bool refused = false;   // the shared-directory rule refuses the name now; nothing was changed
};

// Replaces the regular file open for writing as `fd` under the name `path`
// by `bytes`. The name is followed again under the shared-directory rule
// (FollowLastStep): a link planted since the opening is refused. The
// in-place fallback writes through `fd`. On a failure the file holds its
// old contents, but for a write taken in part in place.
Replacement ReplaceOpenFile(const std::string& path, int fd, std::string_view bytes);

// Replaces the file at the name `path` by `bytes`, as ReplaceOpenFile does,
// opening it only for the in-place fallback, a pipe or a device (a FIFO
// without a reader fails after a short wait, ENXIO). A name that reaches no
// file gets a new file with the permission bits a created file gets under
// the umask and the owner and group the system gives it; a failure leaves
// no file there.
Replacement ReplaceFileAt(const std::string& path, std::string_view bytes);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILE_REPLACEMENT_H_
