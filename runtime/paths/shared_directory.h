#ifndef DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_
#define DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_

#include <sys/stat.h>

namespace dictumix {

// The shared-directory rule: in a directory others may write to, a link,
// FIFO, device or file with other hard links is used only when it is the
// run's user's, the directory owner's, or root's where fs.protected_hardlinks
// keeps others from linking; anything else may have been put there to make
// the run write through it, read it or wait on it. Without that setting a
// file with other hard links is refused whoever owns it. PathWalk applies
// it to every step of a name.

// By others than its owner.
bool OthersMayWrite(const struct stat& directory);

// A link, a FIFO, a device, or a file with other hard links.
bool SharedDirectoryJudges(const struct stat& file);

// `file` is its lstat, or the fstat of its descriptor.
bool SharedDirectoryRefuses(const struct stat& directory, const struct stat& file);

// For a file that steers the run and every directory on the way: in a
// directory others may write to, only the run's user's, the directory
// owner's or root's, whatever its kind (another user may have renamed the
// trusted one away). A null `directory` is refused, but a file of the run's
// user or root is taken without it, so a caller may look only when this
// refuses for null.
bool SteeringFileRefused(const struct stat* directory, const struct stat& file);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_
