#ifndef DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_
#define DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_

#include <string>

namespace dictumix {

// A name with the symbolic links of its last step followed, looked at by
// name, under the shared-directory rule (SharedDirectoryRefuses): a link,
// FIFO, device or hard-linked file there that the rule refuses refuses the
// name, and so does a link the rule refuses on the way to the last step
// (walked from descriptors, PathWalk). For a look before a step that uses
// the name (the counter's lock, a replacement's rename); an open walks the
// name itself (OpenFollowingSafely).
struct FollowedName {
  std::string path;      // the file reached
  bool refused = false;  // the rule refuses the file reached or a link on the way
  bool followed = true;  // false when the links were not all followed (a loop)
  bool shared = false;   // a step of the way lies in a directory others may write to
  bool direct = false;   // the last step itself was neither a link nor a FIFO (or missing)
  int error = 0;         // the errno value of a look at a step that failed other than for a missing file
};

// Follows the symbolic links of the last step of `path` as FollowedName
// says, up to the system's limit of links; a missing file ends the way
// (and is then the file to create). Where the way is `shared` or `direct`,
// the file reached is to be opened as `path` without following links
// again, so that a link planted after the look cannot lead elsewhere (a
// direct name then found to be a link is looked at again); otherwise
// `path` itself is opened, the system following its links (also the links
// of /proc, such as /dev/stdout, which name no path). A direct name costs
// one look and none at its directory, where the rule has nothing to
// decide, and the walk of the directories on its way (none for a name of
// one step).
FollowedName FollowLastStep(const std::string& path);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_SHARED_DIRECTORY_H_
