#ifndef DICTUMIX_QUOTES_CHECK_FILE_LOOK_H_
#define DICTUMIX_QUOTES_CHECK_FILE_LOOK_H_

#include <sys/stat.h>

#include <string>

#include "runtime/file_identity.h"
#include "runtime/file_name.h"
#include "runtime/shared_directory.h"

namespace dictumix::quotes {

// What a name is to a run before it opens it, found by looking only: no
// open, no read, no wait. The shared-directory rule is the run's own
// (FollowLastStep); the kind is that of the file the name reaches.
struct FileLook {
  // What the name reaches.
  enum class Kind { kMissing, kRegular, kDirectory, kFifo, kDevice, kOther };

  std::string name;         // the name as configured
  bool refused = false;     // the shared-directory rule refuses a link or FIFO on the way (75)
  Kind kind = Kind::kMissing;
  struct stat status {};    // of the file reached, when it exists

  // True when the name reaches a file.
  bool Exists() const { return kind != Kind::kMissing; }
  // True when a read from it could wait or never end: a FIFO or a device.
  bool Endless() const { return kind == Kind::kFifo || kind == Kind::kDevice; }
};

// What the shared-directory rule refuses, as the end of a problem's
// opening words ("the ANSI file " + kPlanted + RunFails(75)).
inline constexpr char kPlanted[] =
    "is a link or FIFO that another user put in a directory others may write to, which a run does not follow: ";

// The problem of a file a run reads that is a FIFO or a device (Endless):
// check does not read it, and what a run does with it; `what` names the
// file ("quote file").
std::string EndlessInput(const std::string& what, const FileLook& look);

// Looks at `name` as the run's open would before opening it.
FileLook LookAt(const std::string& name);

// True when a run takes `a` and `b` for one file by its same-file rule: one
// file reached by both (links included), or, for two names that reach
// none, the same place (MissingName) or, where a place is not known, the
// same full path.
bool SameFileForARun(const FileLook& a, const FileLook& b);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_CHECK_FILE_LOOK_H_
