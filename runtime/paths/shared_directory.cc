#include "runtime/paths/shared_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "runtime/base/directory_part.h"
#include "runtime/paths/path_walk.h"

namespace dictumix {

namespace {

// True when the rule refuses a link on the way to the last step of `path`
// (its directories, walked from descriptors); a way that fails is left to
// the open, which reports it.
bool RefusedOnTheWay(const std::string& path) {
  if (path.find('/') == std::string::npos) return false;  // no step before the last
  PathWalk walk(path);
  return !walk.ToLastStep() && walk.Refused();
}

// True when the rule refuses the file with the status `file` at the last
// step of `path`; `shared` tells whether its directory may be written by
// others.
bool RefusedAtLastStep(const std::string& path, const struct stat& file, bool& shared) {
  struct stat place {};
  if (stat(DirectoryPart(path).c_str(), &place) != 0) return false;  // the open finds out
  shared = OthersMayWrite(place);
  return SharedDirectoryRefuses(place, file);
}

}  // namespace

FollowedName FollowLastStep(const std::string& path) {
  FollowedName result{path, false, true, false, false};
  for (int links = 0; links <= PathWalk::kMostLinks; ++links) {
    if (RefusedOnTheWay(result.path)) {
      result.refused = true;
      return result;
    }
    struct stat status {};
    const bool found = lstat(result.path.c_str(), &status) == 0;
    if (!found && errno != ENOENT) result.error = errno;
    const bool link = found && S_ISLNK(status.st_mode);
    if (links == 0 && (!found || !SharedDirectoryJudges(status))) {
      result.direct = true;
      return result;
    }
    bool shared = false;
    if (!found) {
      struct stat place {};
      result.shared = result.shared ||
                      (stat(DirectoryPart(result.path).c_str(), &place) == 0 && OthersMayWrite(place));
      return result;
    }
    const bool refused = RefusedAtLastStep(result.path, status, shared);
    result.shared = result.shared || shared;
    if (refused) {
      result.refused = true;
      return result;
    }
    if (!link) {
      result.direct = links == 0 && !S_ISFIFO(status.st_mode);
      return result;
    }
    std::array<char, PATH_MAX> target;  // filled by readlink
    const ssize_t length = readlink(result.path.c_str(), target.data(), target.size());
    if (length < 0) result.error = errno;
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) break;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.front() != '/') next = DirectoryPart(result.path) + "/" + next;
    result.path = std::move(next);
  }
  // A loop, or a link that cannot be read: the open reports it as it would.
  return FollowedName{path, false, false, result.shared, false, result.error};
}

}  // namespace dictumix
