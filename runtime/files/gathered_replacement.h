#ifndef DICTUMIX_RUNTIME_FILES_GATHERED_REPLACEMENT_H_
#define DICTUMIX_RUNTIME_FILES_GATHERED_REPLACEMENT_H_

#include <chrono>

#include "runtime/errors/run_time_error.h"
#include "runtime/files/file_table.h"

namespace dictumix {

// The longest a replacement waits for another run's to end.
inline constexpr std::chrono::milliseconds kReplacementLockWait{3000};

// Puts the bytes of every gathered file of `table` in its place, all or
// none (SequentialFiles::ReplaceGathered), raising a failure at `where`.
// Runs replacing two or more of the same regular files take turns under a
// lock on the largest one's directory, so two at once leave one run's
// files; a lock held for all of kReplacementLockWait is failure 70.
void ReplaceGathered(FileTable& table, FailureLocation where);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_GATHERED_REPLACEMENT_H_
