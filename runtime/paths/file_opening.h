#ifndef DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_
#define DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_

#include <sys/stat.h>

#include <string>

#include "runtime/errors/run_time_error.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// Opening a file under the shared-directory rule, its name walked step by
// step from descriptors (PathWalk).

// An opening function: takes a directory's descriptor (or AT_FDCWD), a
// name in it and the open flags, returns the descriptor or -1 with errno
// set (OpenAtRetrying, OpenForWritingWithoutWaitingAt of fifo_peer.h).
using OpenFunction = int (*)(int directory, const char* name, int flags);

// The descriptor of `path` opened with `flags` by `open`, its name walked
// step by step under the shared-directory rule (PathWalk): the last step
// is opened in the directory the walk reached, without following a link
// (a link found there is judged and followed by the walk, also under
// O_PATH), and the file opened is judged on its descriptor, so a link,
// FIFO or device put in place after any look is refused, not read or
// written. `status` gets the file's status. Failure 75 at `where`, naming
// `subject` (or the step the rule refuses on the way to it), when the rule
// refuses; otherwise the descriptor, or -1 with errno set as opening `path`
// would set it. With `place`, the directory reached and the last step's
// name in it are handed over there, also when the last step's own open
// failed (errno ENOENT: a missing file, to be made there). With `trust`
// kSteering (a file whose contents steer the run), the directories on the
// way and the file opened are judged by their owners as well.
int OpenFollowingSafely(const std::string& path, int flags, OpenFunction open, FailureLocation where,
                        const FailureSubject& subject, struct stat& status, FilePlace* place = nullptr,
                        WalkTrust trust = WalkTrust::kLinks);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_
