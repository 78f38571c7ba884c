#include "runtime/shared_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <string>
#include <utility>

#include "runtime/directory_part.h"

namespace dictumix {

namespace {

// True when the directory holding the last step of `path` may be written
// by other users than its owner; its owner in `owner`.
bool InSharedDirectory(const std::string& path, uid_t& owner) {
  struct stat place {};
  if (stat(DirectoryPart(path).c_str(), &place) != 0) return false;  // the open finds out
  owner = place.st_uid;
  return (place.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The most links followed on the way, as the system's own limit.
constexpr int kMostLinks = 40;

}  // namespace

FollowedName FollowLastStep(const std::string& path) {
  FollowedName result{path, false, true, false, false};
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    const bool found = lstat(result.path.c_str(), &status) == 0;
    const bool link = found && S_ISLNK(status.st_mode);
    if (links == 0 && !link && (!found || !S_ISFIFO(status.st_mode))) {
      result.direct = true;
      return result;
    }
    uid_t owner = 0;
    const bool shared = InSharedDirectory(result.path, owner);
    result.shared = result.shared || shared;
    if (!found) return result;
    // A link or a FIFO in a shared directory is used only when it belongs
    // to the run's user or to the directory's owner.
    if ((link || S_ISFIFO(status.st_mode)) && shared && status.st_uid != geteuid() && status.st_uid != owner) {
      result.refused = true;
      return result;
    }
    if (!link) return result;
    std::array<char, PATH_MAX> target;  // filled by readlink
    const ssize_t length = readlink(result.path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) break;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.front() != '/') next = DirectoryPart(result.path) + "/" + next;
    result.path = std::move(next);
  }
  // A loop, or a link that cannot be read: the open reports it as it would.
  return FollowedName{path, false, false, result.shared};
}

}  // namespace dictumix
