#ifndef DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_
#define DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_

#include <sys/stat.h>

namespace dictumix {

// The shared-directory rule: in a directory that other users may write to
// (group- or world-writable, sticky or not), a symbolic link, a FIFO, a
// device, or a regular file with more than one link, is used only when it
// belongs to the run's user or to the directory's owner, or to root where
// the system keeps users from linking to files they do not own
// (fs.protected_hardlinks on), so that only root can have made it. Anything
// else there may have been put by another user to make the run write
// through it, read it or wait on it. Where the system does not keep users
// from linking to others' files, a regular file with more than one link in
// such a directory is refused whoever owns it: its other name may be
// anybody's. The walk that applies it to every step of a name is PathWalk.

// True when the directory with the status `directory` may be written by
// others than its owner.
bool OthersMayWrite(const struct stat& directory);

// True when the rule has something to decide about the file with the
// status `file`: a link, a FIFO, a device, or a file with other hard links.
bool SharedDirectoryJudges(const struct stat& file);

// True when the rule refuses the file with the status `file` (its lstat,
// or the fstat of its descriptor) found in the directory with the status
// `directory`.
bool SharedDirectoryRefuses(const struct stat& directory, const struct stat& file);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_
