#include "quotes/check_file_look.h"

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

const char* KindName(const FileLook& look) { return look.kind == FileLook::Kind::kFifo ? "FIFO" : "device"; }

bool SameFileForARun(const FileLook& a, const FileLook& b) {
  if (a.Exists() != b.Exists()) return false;
  if (a.Exists()) return FileIdentity(a.name, a.status).Is(b.status);
  MissingName first(a.name);
  MissingName second(b.name);
  if (first.Placed() && second.Placed()) return first.SamePlace(second);
  return first.Full() == second.Full();
}

}  // namespace dictumix::quotes
