#ifndef DICTUMIX_RUNTIME_PATHS_PATH_WALK_H_
#define DICTUMIX_RUNTIME_PATHS_PATH_WALK_H_

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace dictumix {

// Whose files a walk takes in a directory that others may write to.
enum class WalkTrust {
  // The shared-directory rule: a link, FIFO, device or hard-linked file
  // only of a trusted user; any other file and directory of anybody.
  kLinks,
  // That rule, and for a file that steers the run (the configuration, the
  // quote file) every directory on the way and the file itself of a trusted
  // user only (SteeringFileRefused). Costs one fstat a directory entered.
  kSteering,
};

// The directory a walk reached and judged, held open, and the last step's
// name in it. Later steps work relative to this descriptor, never by the
// name from the start, so nothing swapped on the way can send them elsewhere.
class FilePlace {
 public:
  FilePlace() = default;
  // Takes over `directory` (closed with the place), or AT_FDCWD.
  FilePlace(int directory, std::string name);
  ~FilePlace();
  FilePlace(FilePlace&& other) noexcept;
  FilePlace& operator=(FilePlace&& other) noexcept;

  bool Reached() const { return reached_; }
  // Or AT_FDCWD.
  int Directory() const { return directory_; }
  // The last step's name in Directory().
  const std::string& Name() const { return name_; }

 private:
  int directory_ = AT_FDCWD;
  std::string name_;
  bool reached_ = false;
};

// A name walked step by step from descriptors, each step looked up in the
// directory the one before reached, so nothing swapped in between is
// followed unjudged. Links on the way are followed under the rule, up to
// kMostLinks (ELOOP); /proc's links (/dev/stdout) are left to the system.
// The current directory's own way is not judged.
// Use: ToLastStep(); open Step() in Directory() without following links;
// Refuses() on what was found; a link goes through FollowLink() and then
// ToLastStep() again; TakePlace() for the steps after the open.
class PathWalk {
 public:
  // As the system's own limit.
  static constexpr int kMostLinks = 40;

  // Nothing is opened yet.
  explicit PathWalk(std::string_view path, WalkTrust trust = WalkTrust::kLinks);
  ~PathWalk();
  PathWalk(const PathWalk&) = delete;
  PathWalk& operator=(const PathWalk&) = delete;

  // Walks every step but the last: false when the rule refuses one on the
  // way (Refused()) or the way fails (Error()).
  bool ToLastStep();
  // Judges and follows the link found as the last step; false as
  // ToLastStep(). A step found to be no link (any more) is opened again.
  bool FollowLink();

  // Or AT_FDCWD.
  int Directory() const { return directory_; }
  // "." for a name that ends at a directory.
  const std::string& Step() const { return step_; }
  // Step() is a link of /proc, to be opened following links.
  bool SystemFollows() const { return systemFollows_; }
  // For the file found as Step(); looks at the directory only for a file
  // the rule judges.
  bool Refuses(const struct stat& file);

  // The walk then holds the current directory.
  FilePlace TakePlace();

  // The name up to the step reached, links replaced by their targets: after
  // a refusal, the name of what was refused.
  const std::string& Reached() const { return reached_; }
  bool Refused() const { return refused_; }
  // Of the link or directory refused.
  const struct stat& RefusedStatus() const { return refusedStatus_; }
  // Reached() may then differ from the name as given.
  bool Followed() const { return followed_; }
  // ENOENT, ENOTDIR, EACCES, ELOOP ...
  int Error() const { return error_; }
  // At the last step of a name ending in "/": it cannot be created as a file.
  bool FailedAtEndingDirectory() const { return failedAtEndingDirectory_; }

 private:
  void Push(std::string_view path);
  void Enter(int fd);
  bool EnterRoot();
  // `link` is O_PATH and closed here; false when refused or unreadable.
  bool Follow(int link, const struct stat& status, const std::string& step, const std::string& spelled,
              bool last);
  // Looked at when first needed.
  const struct stat* DirectoryStatus();
  bool DirectoryOnProc();
  std::string Spelled(std::string_view step) const;
  bool Fail(int error);
  // A directory refused is closed and recorded as refused.
  bool RefusesDirectory(int fd, const struct stat& entered, const std::string& spelled);

  WalkTrust trust_;

  std::vector<std::string> steps_;  // the steps still to walk, the next one last
  bool startAtRoot_ = false;        // an absolute name, the root not entered yet
  int directory_;                   // AT_FDCWD or a descriptor the walk owns
  std::string directoryName_;       // "" for the current directory
  bool statusKnown_ = false;
  struct stat directoryStatus_ {};
  bool onProcKnown_ = false;
  bool onProc_ = false;
  std::string step_;                // the last step, once reached
  std::string reached_;
  int links_ = 0;
  int looks_ = 0;                   // links looked at, a last step's found again included
  bool followed_ = false;
  bool systemFollows_ = false;
  bool systemFollowsNext_ = false;  // the step put back is a link of /proc
  bool refused_ = false;
  struct stat refusedStatus_ {};
  int error_ = 0;
  bool atEndingDirectory_ = false;        // walking the last step named, before a final separator
  bool failedAtEndingDirectory_ = false;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_PATH_WALK_H_
