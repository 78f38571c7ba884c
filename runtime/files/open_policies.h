#ifndef DICTUMIX_RUNTIME_FILES_OPEN_POLICIES_H_
#define DICTUMIX_RUNTIME_FILES_OPEN_POLICIES_H_

#include <sys/stat.h>

#include <string>

#include "runtime/errors/run_time_error.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

// How the table opens a name for reading: under the shared-directory rule
// (75), without waiting on the way (a FIFO without a writer, a device
// waiting for its line); a directory is refused (75), a FIFO that no writer
// opens within half a second is 24. The descriptor, blocking again, with
// `status`; a refusal is raised at `where`, naming `subject`. `trust` as
// for OpenFollowingSafely.
int OpenToRead(const std::string& path, FailureLocation where, const FailureSubject& subject, struct stat& status,
               WalkTrust trust = WalkTrust::kLinks);

// How the table opens a name for writing: under the shared-directory rule,
// never cut, a missing file made when `create`; a regular file that was
// there (`existing`) for reading as well where the run may read it, so that
// a write over it can be taken back; a FIFO or a device for writing only
// (a FIFO with no reader within half a second is 24). `place`, when given,
// gets where the walk reached. The descriptor, blocking again, with
// `status`; -1 with errno ENOENT for a missing file when not `create`;
// every other refusal is raised at `where`, naming `subject`.
int OpenToWrite(const std::string& path, bool existing, bool create, FailureLocation where,
                const FailureSubject& subject, struct stat& status, FilePlace* place);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_OPEN_POLICIES_H_
