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
  // That rule, and for a file whose contents steer the run (the
  // configuration, the quote file) every step, the directories on the way
  // and the file itself, of a trusted user only (SteeringFileRefused).
  // Costs one fstat for each directory entered.
  kSteering,
};

// The directory that a walk reached and judged, held open, and the last
// step's name in it: where the file found there (or to be made there) is
// replaced, its new file made, named and renamed relative to this
// descriptor, never by the name from the start again, so that nothing
// swapped on the way since the walk can send a step elsewhere.
class FilePlace {
 public:
  // No place.
  FilePlace() = default;
  // Takes `directory` (a descriptor, closed with the place, or AT_FDCWD)
  // and the name `name` in it.
  FilePlace(int directory, std::string name);
  ~FilePlace();
  FilePlace(FilePlace&& other) noexcept;
  FilePlace& operator=(FilePlace&& other) noexcept;

  // True for a place a walk reached.
  bool Reached() const { return reached_; }
  // The directory's descriptor, or AT_FDCWD.
  int Directory() const { return directory_; }
  // The last step's name in it.
  const std::string& Name() const { return name_; }

 private:
  int directory_ = AT_FDCWD;
  std::string name_;
  bool reached_ = false;
};

// A name walked step by step from descriptors, each step looked up in the
// directory the step before reached and never by name from the start, so
// that nothing swapped in between a look and the next step is followed
// unjudged. Symbolic links met on the way (a directory as well as the
// last step) are followed under the rule, their relative targets from the
// link's directory and absolute ones from the root, up to kMostLinks in
// all (ELOOP); the links of /proc (such as /dev/stdout's /proc/self/fd/1,
// which name no path) are followed by the system. A relative name starts
// at the current directory, whose own way is not judged.
//
// Use: ToLastStep() walks to the directory holding the last step; the
// caller opens Step() in Directory() without following links and judges
// what it found with Refuses(); a link found there goes through
// FollowLink(), and the walk goes on with ToLastStep(). TakePlace() hands
// the directory reached on, for the steps that follow the open.
class PathWalk {
 public:
  // The most links followed on the way, as the system's own limit.
  static constexpr int kMostLinks = 40;

  // A walk of `path` under the rule `trust`, not started; nothing is
  // opened yet. A refusal of a directory on the way under kSteering is
  // Refused() with the directory's status.
  explicit PathWalk(std::string_view path, WalkTrust trust = WalkTrust::kLinks);
  // Closes the descriptors the walk holds.
  ~PathWalk();
  PathWalk(const PathWalk&) = delete;
  PathWalk& operator=(const PathWalk&) = delete;

  // Walks every step but the last: true when Directory() holds the last
  // step; false when the rule refuses a link on the way (Refused()) or the
  // way fails (Error()).
  bool ToLastStep();
  // The last step's symbolic link, found in Directory() by the caller,
  // judged and followed (its target's steps take the last step's place):
  // true to go on with ToLastStep(); false as ToLastStep() says. A step
  // found to be no link (any more) is to be opened again as it is.
  bool FollowLink();

  // The directory holding the last step: a descriptor, or AT_FDCWD.
  int Directory() const { return directory_; }
  // The last step, to be opened in Directory() ("." for a name that ends
  // at a directory).
  const std::string& Step() const { return step_; }
  // True when Step() is to be opened letting the system follow its links
  // (a link of /proc).
  bool SystemFollows() const { return systemFollows_; }
  // True when the rule refuses the file with the status `file` found as
  // Step() in Directory(). Looks at the directory only for a file the rule
  // judges.
  bool Refuses(const struct stat& file);

  // The directory reached and the last step in it, taken out of the walk
  // (which then holds the current directory).
  FilePlace TakePlace();

  // The name up to the step reached, as walked (links replaced by their
  // targets): the name of what the rule refused, after a refusal.
  const std::string& Reached() const { return reached_; }
  // True after the rule refused a link (or, under kSteering, a directory)
  // on the way.
  bool Refused() const { return refused_; }
  // The status of the link or directory refused.
  const struct stat& RefusedStatus() const { return refusedStatus_; }
  // True once a symbolic link has been followed (so Reached() may differ
  // from the name as given).
  bool Followed() const { return followed_; }
  // The errno value of a failed way (ENOENT, ENOTDIR, EACCES, ELOOP ...).
  int Error() const { return error_; }
  // True when the way failed at the last step named in a name that ends
  // in a separator ("dir/"): a name that cannot be created as a file.
  bool FailedAtEndingDirectory() const { return failedAtEndingDirectory_; }

 private:
  // Takes the steps of `path` in front of those still to walk.
  void Push(std::string_view path);
  // Makes `fd` (or AT_FDCWD) the directory of the walk, closing the old one.
  void Enter(int fd);
  // Starts again at the root: an absolute name or link target.
  bool EnterRoot();
  // Judges the link `step` of Directory(), open as `link` (O_PATH, closed
  // here) with the status `status` and named `spelled`, and puts its
  // target's steps in front; `last` when it is the last step. False when
  // refused or unreadable.
  bool Follow(int link, const struct stat& status, const std::string& step, const std::string& spelled,
              bool last);
  // The status of Directory(), looked at when first needed.
  const struct stat* DirectoryStatus();
  // True when Directory() lies on /proc.
  bool DirectoryOnProc();
  // `reached_` with `step` added.
  std::string Spelled(std::string_view step) const;
  bool Fail(int error);
  // True when the rule refuses the directory `entered`, open as `fd` and
  // named `spelled`, as the next step from Directory(): it is then closed
  // and recorded as refused.
  bool RefusesDirectory(int fd, const struct stat& entered, const std::string& spelled);

  WalkTrust trust_;

  std::vector<std::string> steps_;  // the steps still to walk, the next one last
  bool startAtRoot_ = false;        // an absolute name, the root not entered yet
  int directory_;                   // AT_FDCWD or a descriptor the walk owns
  std::string directoryName_;       // Directory() as walked ("" for the current directory)
  bool statusKnown_ = false;        // directoryStatus_ holds Directory()'s status
  struct stat directoryStatus_ {};
  bool onProcKnown_ = false;        // onProc_ tells whether Directory() lies on /proc
  bool onProc_ = false;
  std::string step_;                // the last step, once reached
  std::string reached_;
  int links_ = 0;                   // links followed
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
