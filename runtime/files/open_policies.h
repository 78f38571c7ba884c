#ifndef DICTUMIX_RUNTIME_FILES_OPEN_POLICIES_H_
#define DICTUMIX_RUNTIME_FILES_OPEN_POLICIES_H_

#include <sys/stat.h>

#include <string>

#include "runtime/errors/run_time_error.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// Opens `path` for reading under the shared-directory rule, never waiting
// on the way: a directory is 75, a FIFO without a writer within half a
// second 24. The descriptor, blocking again, with `status`. `trust` as for
// OpenFollowingSafely.
int OpenToRead(const std::string& path, FailureLocation where, const FailureSubject& subject, struct stat& status,
               WalkTrust trust = WalkTrust::kLinks);

// Opens `path` for writing under the shared-directory rule, never cut, made
// when missing and `create`; an `existing` regular file for reading too
// where allowed, so a write over it can be taken back (a FIFO without a
// reader within half a second is 24). `place` gets where the walk reached.
// -1 with ENOENT for a missing file when not `create`; other refusals raise.
int OpenToWrite(const std::string& path, bool existing, bool create, FailureLocation where,
                const FailureSubject& subject, struct stat& status, FilePlace* place);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_OPEN_POLICIES_H_
