#include "quotes/check_file_look.h"

#include <fcntl.h>

#include "quotes/check_report.h"
#include "runtime/paths/file_failures.h"
#include "runtime/paths/path_walk.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix::quotes {

namespace {

FileLook::Kind KindOf(const struct stat& status) {
  const mode_t mode = status.st_mode;
  return S_ISREG(mode)                    ? FileLook::Kind::kRegular
         : S_ISDIR(mode)                  ? FileLook::Kind::kDirectory
         : S_ISFIFO(mode)                 ? FileLook::Kind::kFifo
         : S_ISCHR(mode) || S_ISBLK(mode) ? FileLook::Kind::kDevice
                                          : FileLook::Kind::kOther;
}

// Records in `look` that the rule refused `found`: a link on the way
// (`lastStep` false) or the file at the last step, the name's own or one a
// link led to.
void Refused(FileLook& look, const PathWalk& walk, bool lastStep, const struct stat& found) {
  look.refused = true;
  look.refusedStatus = found;
  look.refusal = !lastStep            ? FileLook::Refusal::kOnTheWay
                 : walk.Followed()    ? FileLook::Refusal::kReached
                                      : FileLook::Refusal::kItself;
  if (look.refusal != FileLook::Refusal::kItself) look.refusedStep = walk.Reached();
}

// Walks `look.name` as a run's open does (OpenFollowingSafely), but looks
// at the last step instead of opening it: the refusal, or the status of
// the file reached. False when the way ends before a file (a missing one).
bool Walk(FileLook& look) {
  PathWalk walk(look.name, look.trust);
  for (;;) {
    if (!walk.ToLastStep()) {
      if (walk.Refused()) Refused(look, walk, /*lastStep=*/false, walk.RefusedStatus());
      return false;
    }
    struct stat found {};
    const int follow = walk.SystemFollows() ? 0 : AT_SYMLINK_NOFOLLOW;
    if (fstatat(walk.Directory(), walk.Step().c_str(), &found, follow) != 0) return false;
    if (S_ISLNK(found.st_mode)) {
      if (walk.FollowLink()) continue;
      if (walk.Refused()) Refused(look, walk, /*lastStep=*/true, walk.RefusedStatus());
      return false;
    }
    if (walk.Refuses(found)) {
      Refused(look, walk, /*lastStep=*/true, found);
      return false;
    }
    look.status = found;
    return true;
  }
}

}  // namespace

FileLook LookAt(const std::string& name, WalkTrust trust) {
  FileLook look;
  look.name = name;
  look.trust = trust;
  // What a refused way reaches still counts for the same-file rule.
  if (Walk(look) || (look.refused && stat(name.c_str(), &look.status) == 0)) look.kind = KindOf(look.status);
  return look;
}

std::string RefusedWay(const std::string& what, const FileLook& look) {
  std::string problem = "the " + what + " " + Quoted(look.name);
  if (look.refusal == FileLook::Refusal::kOnTheWay) {
    problem += ": " + Quoted(look.refusedStep) + " on the way to it is ";
  } else if (look.refusal == FileLook::Refusal::kReached) {
    problem += " leads to " + Quoted(look.refusedStep) + ", ";
  } else {
    problem += " is ";
  }
  problem += RefusedKind(look.refusedStatus);
  problem += " in a directory others may write to, which a run does not ";
  problem += RefusedAction(look.refusedStatus);
  // Who may have put it there, as the run's RefusedSuspicion says.
  const mode_t mode = look.refusedStatus.st_mode;
  if (S_ISREG(mode) && look.refusedStatus.st_nlink > 1) {
    problem += " (another user may have linked it there)";
  } else if (S_ISREG(mode) || S_ISDIR(mode)) {
    problem += " (another user may have put it there)";
  }
  const std::string& refused = look.refusal == FileLook::Refusal::kItself ? look.name : look.refusedStep;
  return problem + ": " + RunFails(failure::kAccessError) + "; " + RefusalRemedy(look.refusedStatus, refused);
}

std::string EndlessInput(const std::string& what, const FileLook& look) {
  if (look.kind == FileLook::Kind::kFifo) {
    return "the " + what + " " + Quoted(look.name) +
           " is a FIFO: check does not read it; a run waits as long as its writer stalls, and with no writer within "
           "half a second " +
           RunFails(failure::kDeviceTimeout);
  }
  return "the " + what + " " + Quoted(look.name) +
         " is a device: check does not read it; a run reads whatever it gives, or waits for it";
}

}  // namespace dictumix::quotes
