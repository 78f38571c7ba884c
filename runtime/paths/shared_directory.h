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

// The rule for what steers a run (the configuration file, the quote file)
// and for every directory on the way to it: in a directory that others may
// write to, the file or directory `file` is used only when it belongs to
// the run's user, to the directory's owner or to root, whatever its kind,
// as any other user may have renamed the trusted file away and put their
// own in its place. True when it refuses `file` found in `directory` (null
// when its status could not be had: refused then). A file of the run's
// user or of root is taken without a look at `directory`, so a caller may
// look at the directory only when this returns true for null.
bool SteeringFileRefused(const struct stat* directory, const struct stat& file);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_
