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
// When two or more regular files change, the runs that replace the same
// files take turns from the first file written to the last rename, under
// an exclusive lock on the directory of the largest: two runs at once
// leave the files of one of them. Another holding that lock for all of
// kReplacementLockWait is failure 70, every file as it was.
void ReplaceGathered(FileTable& table, FailureLocation where);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_GATHERED_REPLACEMENT_H_
