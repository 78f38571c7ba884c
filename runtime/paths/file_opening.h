#ifndef DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_
#define DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_

#include <sys/stat.h>

#include <string>

#include "runtime/errors/run_time_error.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// As openat: OpenAtRetrying, or OpenForWritingWithoutWaitingAt (fifo_peer.h).
using OpenFunction = int (*)(int directory, const char* name, int flags);

// Opens `path` by `open`, its name walked under the shared-directory rule
// (PathWalk) and the file judged on its descriptor, so nothing put in place
// after a look is read or written. Failure 75 when the rule refuses;
// otherwise the descriptor, or -1 with errno as opening `path` would set it.
// `place` gets where the walk reached, also for a missing file (ENOENT).
int OpenFollowingSafely(const std::string& path, int flags, OpenFunction open, FailureLocation where,
                        const FailureSubject& subject, struct stat& status, FilePlace* place = nullptr,
                        WalkTrust trust = WalkTrust::kLinks);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FILE_OPENING_H_
