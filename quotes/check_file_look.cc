#include "quotes/check_file_look.h"

#include "quotes/check_report.h"
#include "runtime/file_identity.h"
#include "runtime/run_time_error.h"
#include "runtime/shared_directory.h"

namespace dictumix::quotes {

FileLook LookAt(const std::string& name) {
  FileLook look;
  look.name = name;
  const FollowedName followed = FollowLastStep(name);
  look.refused = followed.refused;
  if (stat(followed.path.c_str(), &look.status) != 0) return look;
  const mode_t mode = look.status.st_mode;
  look.kind = S_ISREG(mode)                    ? FileLook::Kind::kRegular
              : S_ISDIR(mode)                  ? FileLook::Kind::kDirectory
              : S_ISFIFO(mode)                 ? FileLook::Kind::kFifo
              : S_ISCHR(mode) || S_ISBLK(mode) ? FileLook::Kind::kDevice
                                               : FileLook::Kind::kOther;
  return look;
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

bool SameFileForARun(const FileLook& a, const FileLook& b) {
  if (a.Exists() != b.Exists()) return false;
  if (a.Exists()) return FileIdentity(a.name, a.status).Is(b.status);
  MissingName first(a.name);
  MissingName second(b.name);
  if (first.Placed() && second.Placed()) return first.SamePlace(second);
  return first.Full() == second.Full();
}

}  // namespace dictumix::quotes
