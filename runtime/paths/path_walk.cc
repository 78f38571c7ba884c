/*
 * Turns a name into a directory held open and a last step to open in it, keeping the steps still
 * to walk on a stack and replacing its one directory descriptor as each step is entered. A link
 * pushes its target's steps on that stack, so links in the middle and at the end share the same
 * loop. ToLastStep() has to come before FollowLink() or TakePlace(), which use the step and
 * directory it leaves behind. An error or a refusal is final: ToLastStep() and FollowLink() then
 * return false.
 */
#include "runtime/paths/path_walk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/base/system_calls.h"
#include "runtime/paths/shared_directory.h"

namespace dictumix {

namespace {

// O_PATH with O_NOFOLLOW yields a descriptor of the link itself, which fstat and readlinkat with
// an empty name can then use; a FIFO or device is not really opened, so nothing waits.
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

FilePlace::FilePlace(int directory, std::string name)
    : directory_(directory), name_(std::move(name)), reached_(true) {}

FilePlace::~FilePlace() {
  if (directory_ >= 0) CloseDescriptor(directory_);
}

// The source is left with AT_FDCWD, which is negative, so its destructor closes nothing and the
// descriptor keeps one owner.
FilePlace::FilePlace(FilePlace&& other) noexcept
    : directory_(std::exchange(other.directory_, AT_FDCWD)),
      name_(std::move(other.name_)),
      reached_(std::exchange(other.reached_, false)) {}

FilePlace& FilePlace::operator=(FilePlace&& other) noexcept {
  if (this != &other) {
    if (directory_ >= 0) CloseDescriptor(directory_);
    directory_ = std::exchange(other.directory_, AT_FDCWD);
    name_ = std::move(other.name_);
    reached_ = std::exchange(other.reached_, false);
  }
  return *this;
}

PathWalk::PathWalk(std::string_view path, WalkTrust trust) : trust_(trust), directory_(AT_FDCWD) {
  if (path.empty()) {
    error_ = ENOENT;
  } else if (path.size() >= PATH_MAX) {
    // PATH_MAX counts the terminating null, so a name of exactly that length is too long already.
    error_ = ENAMETOOLONG;
  } else {
    startAtRoot_ = path.front() == '/';
    Push(path);
  }
}

PathWalk::~PathWalk() { Enter(AT_FDCWD); }

// Stores the steps in reverse, the next one at the back: "a/b/" becomes ".", "b", "a". Steps left
// from before stay beneath and are walked afterwards. The text is copied, so a caller's buffer may
// go away.
void PathWalk::Push(std::string_view path) {
  // The steps in order; a name ending in a separator or "." ends at a
  // directory, opened as "." in it.
  std::vector<std::string_view> steps;
  std::string_view rest = path;
  bool endsAtDirectory = true;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    endsAtDirectory = step.empty() || step == "." || (slash != std::string_view::npos && rest.empty());
    if (!step.empty() && step != ".") steps.push_back(step);
  }
  if (endsAtDirectory) steps.push_back(".");
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) steps_.emplace_back(*step);
}

// What was learnt about the old directory is forgotten here, so anything known about the new one
// must be set after this call.
void PathWalk::Enter(int fd) {
  if (directory_ >= 0) CloseDescriptor(directory_);
  directory_ = fd;
  statusKnown_ = false;
  onProcKnown_ = false;
}

bool PathWalk::EnterRoot() {
  const int fd = OpenAtRetrying(AT_FDCWD, "/", kLookFlags | O_DIRECTORY);
  if (fd < 0) return Fail(errno);
  Enter(fd);
  directoryName_.assign(1, '/');
  return true;
}

bool PathWalk::Fail(int error) {
  error_ = error;
  failedAtEndingDirectory_ = atEndingDirectory_;
  return false;
}

std::string PathWalk::Spelled(std::string_view step) const {
  if (directoryName_.empty()) return std::string(step);
  std::string spelled = directoryName_;
  if (spelled.back() != '/') spelled += '/';
  spelled += step;
  return spelled;
}

// A failed look gives null and is not remembered, so the next call tries again.
const struct stat* PathWalk::DirectoryStatus() {
  if (!statusKnown_) {
    if (fstatat(directory_, "", &directoryStatus_, AT_EMPTY_PATH) != 0) return nullptr;
    statusKnown_ = true;
  }
  return &directoryStatus_;
}

bool PathWalk::DirectoryOnProc() {
  if (!onProcKnown_) {
    struct statfs system {};
    onProc_ = (directory_ == AT_FDCWD ? statfs(".", &system) : fstatfs(directory_, &system)) == 0 &&
              system.f_type == PROC_SUPER_MAGIC;
    onProcKnown_ = true;
  }
  return onProc_;
}

// Ownership moves to the place: the walk drops its descriptor without closing it.
FilePlace PathWalk::TakePlace() {
  FilePlace place(directory_, step_);
  directory_ = AT_FDCWD;
  statusKnown_ = false;
  onProcKnown_ = false;
  return place;
}

// Under kSteering, another user's file is refused also when the directory's status cannot be had.
bool PathWalk::Refuses(const struct stat& file) {
  // The run's own or root's steering file needs no look at the directory.
  const bool steering = trust_ == WalkTrust::kSteering && SteeringFileRefused(nullptr, file);
  if (!steering && !SharedDirectoryJudges(file)) return false;  // nothing to decide: no look at the directory
  const struct stat* directory = DirectoryStatus();
  if (steering && SteeringFileRefused(directory, file)) return true;
  return directory != nullptr && SharedDirectoryRefuses(*directory, file);
}

// Must run before Enter(), while the walk still holds the parent that `entered` was found in.
bool PathWalk::RefusesDirectory(int fd, const struct stat& entered, const std::string& spelled) {
  if (!SteeringFileRefused(nullptr, entered) || !SteeringFileRefused(DirectoryStatus(), entered)) return false;
  CloseDescriptor(fd);
  refused_ = true;
  refusedStatus_ = entered;
  reached_ = spelled;
  return true;
}

bool PathWalk::ToLastStep() {
  if (error_ != 0 || refused_) return false;
  if (startAtRoot_) {
    startAtRoot_ = false;
    if (!EnterRoot()) return false;
  }
  while (steps_.size() > 1) {
    const std::string step = std::move(steps_.back());
    steps_.pop_back();
    // A "." in the middle comes from a link target ending at a directory: "x/f" with x leading to
    // "d/" walks "d", ".", "f".
    if (step == ".") continue;
    // The last step named, in a name ending in a separator.
    atEndingDirectory_ = steps_.size() == 1 && steps_.back() == ".";
    const std::string spelled = Spelled(step);
    // With these flags a symbolic link fails with ENOTDIR just as a plain file does, hence the
    // second open without O_DIRECTORY. If that one finds a directory, the step was replaced in
    // between and is entered as it is now.
    int fd = OpenAtRetrying(directory_, step.c_str(), kLookFlags | O_DIRECTORY);
    if (fd < 0 && errno == ENOTDIR) {
      // A symbolic link, or no directory: looked at on its own descriptor.
      fd = OpenAtRetrying(directory_, step.c_str(), kLookFlags);
      if (fd < 0) return Fail(errno);
      struct stat found {};
      if (fstat(fd, &found) != 0 || !(S_ISLNK(found.st_mode) || S_ISDIR(found.st_mode))) {
        CloseDescriptor(fd);
        return Fail(ENOTDIR);
      }
      if (S_ISLNK(found.st_mode)) {
        if (!Follow(fd, found, step, spelled, /*last=*/false)) return false;
        continue;
      }
    }
    if (fd < 0) return Fail(errno);
    // A directory in a directory others may write to, on the way to a
    // steering file; "..", which holds the directory it leaves, is not in it.
    struct stat entered {};
    const bool judged = trust_ == WalkTrust::kSteering && step != "..";
    if (judged && fstat(fd, &entered) != 0) {
      const int error = errno;
      CloseDescriptor(fd);
      return Fail(error);
    }
    if (judged && RefusesDirectory(fd, entered, spelled)) return false;
    Enter(fd);
    directoryName_ = spelled;
    // Keeps the status just read as the parent's status for the next step, saving a second look;
    // Enter() would have cleared it if called later.
    if (judged) {
      directoryStatus_ = entered;
      statusKnown_ = true;
    }
  }
  atEndingDirectory_ = false;
  step_ = steps_.empty() ? std::string(".") : std::move(steps_.back());
  steps_.clear();
  reached_ = Spelled(step_);
  // Holds for one round only: the next call clears it unless a link of /proc was put back again.
  systemFollows_ = systemFollowsNext_;
  systemFollowsNext_ = false;
  return true;
}

bool PathWalk::FollowLink() {
  if (error_ != 0 || refused_) return false;
  const int fd = OpenAtRetrying(directory_, step_.c_str(), kLookFlags);
  if (fd < 0) return Fail(errno);
  struct stat found {};
  if (fstat(fd, &found) != 0) {
    const int error = errno;
    CloseDescriptor(fd);
    return Fail(error);
  }
  if (!S_ISLNK(found.st_mode)) {
    // Swapped back since the open: opened again as it is now, a bounded
    // number of times.
    CloseDescriptor(fd);
    if (++looks_ > kMostLinks) return Fail(ELOOP);
    // ToLastStep() takes this single step straight back as the last one, in the same directory.
    steps_.push_back(step_);
    return true;
  }
  return Follow(fd, found, step_, reached_, /*last=*/true);
}

bool PathWalk::Follow(int link, const struct stat& status, const std::string& step, const std::string& spelled,
                      bool last) {
  // The 41st link fails. Looks have their own count because a last step switching between link and
  // file could otherwise keep the caller going round.
  if (++links_ > kMostLinks || ++looks_ > 2 * kMostLinks) {
    CloseDescriptor(link);
    return Fail(ELOOP);
  }
  if (DirectoryOnProc()) {
    // The links of /proc lead to the process's own files, which may have
    // no name at all: the system follows them. Nobody else writes there.
    CloseDescriptor(link);
    if (last) {
      steps_.push_back(step);
      systemFollowsNext_ = true;
      return true;
    }
    // Without O_NOFOLLOW, so the system goes through the link. The directory keeps the link's own
    // spelling as its name.
    const int fd = OpenAtRetrying(directory_, step.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    Enter(fd);
    directoryName_ = spelled;
    return true;
  }
  if (Refuses(status)) {
    CloseDescriptor(link);
    refused_ = true;
    refusedStatus_ = status;
    reached_ = spelled;
    return false;
  }
  std::array<char, PATH_MAX> target;  // filled by readlinkat
  const ssize_t length = readlinkat(link, "", target.data(), target.size());
  // Saved before the close, which may change errno.
  const int error = errno;
  CloseDescriptor(link);
  if (length < 0) return Fail(error);
  // readlinkat cuts a long target without an error, so a full buffer may hold only part of it.
  if (length == 0 || static_cast<std::size_t>(length) >= target.size()) return Fail(ENAMETOOLONG);
  const std::string_view text(target.data(), static_cast<std::size_t>(length));
  followed_ = true;
  // A relative target needs no move, as the walk still stands in the link's directory: in "a/f"
  // with a leading to "../b", the steps become "..", "b", "f" from where "a" was found.
  if (text.front() == '/' && !EnterRoot()) return false;
  Push(text);
  return true;
}

}  // namespace dictumix
