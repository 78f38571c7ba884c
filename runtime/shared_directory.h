#ifndef DICTUMIX_RUNTIME_SHARED_DIRECTORY_H_
#define DICTUMIX_RUNTIME_SHARED_DIRECTORY_H_

#include <string>

namespace dictumix {

// A name with the symbolic links of its last step followed under the rule
// for directories that other users may write to (group- or world-writable,
// sticky or not): a symbolic link there is followed, and a FIFO there
// opened, only when it belongs to the run's user or to the directory's
// owner. So a link or a FIFO planted in a shared directory by someone else
// cannot make the run write through it or wait on it. The directories on
// the way to the last step are taken as they are.
struct FollowedName {
  std::string path;      // the file reached
  bool refused = false;  // the rule refuses a link or FIFO on the way
  bool followed = true;  // false when the links were not all followed (a loop)
  bool shared = false;   // a step of the way lies in a directory others may write to
  bool direct = false;   // the last step itself was neither a link nor a FIFO (or missing)
};

// Follows the symbolic links of the last step of `path` as FollowedName
// says, up to the system's limit of links; a missing file ends the way
// (and is then the file to create). Where the way is `shared` or `direct`,
// the file reached is to be opened as `path` without following links
// again, so that a link planted after the look cannot lead elsewhere (a
// direct name then found to be a link is looked at again); otherwise
// `path` itself is opened, the system following its links (also the links
// of /proc, such as /dev/stdout, which name no path). A direct name costs
// one look and none at its directory: the rule has nothing to decide.
FollowedName FollowLastStep(const std::string& path);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_SHARED_DIRECTORY_H_
