#ifndef DICTUMIX_QUOTES_CHECK_FILE_LOOK_H_
#define DICTUMIX_QUOTES_CHECK_FILE_LOOK_H_

#include <sys/stat.h>

#include <string>

#include "runtime/paths/path_walk.h"

namespace dictumix::quotes {

// What a name is to a run before it opens it, found by looking only: no
// open for reading or writing, no read, no wait. The name is walked step by
// step as a run's open walks it (PathWalk), under the run's own
// shared-directory rule; the kind is that of the file the name reaches.
struct FileLook {
  // What the name reaches.
  enum class Kind { kMissing, kRegular, kDirectory, kFifo, kDevice, kOther };
  // Where the shared-directory rule refused the way.
  enum class Refusal {
    kNone,      // nowhere
    kItself,    // the name's own last step
    kOnTheWay,  // a link (or a steering file's directory) at a step before the last (refusedStep)
    kReached,   // the file a link of the name led to (refusedStep)
  };

  std::string name;         // the name as configured
  WalkTrust trust = WalkTrust::kLinks;  // the rule the name was looked at under
  bool refused = false;     // the shared-directory rule refuses a step of the way (75)
  Refusal refusal = Refusal::kNone;
  std::string refusedStep;  // the step refused, as walked, for kOnTheWay and kReached
  struct stat refusedStatus {};  // the status of what was refused
  Kind kind = Kind::kMissing;
  struct stat status {};    // of the file reached, when it exists

  // True when the name reaches a file.
  bool Exists() const { return kind != Kind::kMissing; }
  // True when a read from it could wait or never end: a FIFO or a device.
  bool Endless() const { return kind == Kind::kFifo || kind == Kind::kDevice; }
};

// The problem of a name whose way the shared-directory rule refuses
// (`look.refused`): which step, what it is (a link, a FIFO, a device, a
// file with other hard links), and that every run fails with 75; `what`
// names the file ("ANSI file").
std::string RefusedWay(const std::string& what, const FileLook& look);

// The problem of a file a run reads that is a FIFO or a device (Endless):
// check does not read it, and what a run does with it; `what` names the
// file ("quote file").
std::string EndlessInput(const std::string& what, const FileLook& look);

// Looks at `name` as the run's open would before opening it, under the
// rule `trust`: kSteering for the configuration and the quote file.
FileLook LookAt(const std::string& name, WalkTrust trust = WalkTrust::kLinks);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_FILE_LOOK_H_
