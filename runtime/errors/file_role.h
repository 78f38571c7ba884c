#ifndef DICTUMIX_RUNTIME_ERRORS_FILE_ROLE_H_
#define DICTUMIX_RUNTIME_ERRORS_FILE_ROLE_H_

#include <string>

#include "runtime/errors/diagnostic.h"

namespace dictumix {

// What a file is to the run, given when it is opened, for the diagnostics
// of its failures.
struct FileRole {
  std::string description{};  // as FailureSubject::role
  // The diagnostic of an empty name, about where the name comes from (the
  // configuration line); an empty subject leaves the file layer's own.
  Diagnostic emptyName{};
  // The file's contents steer the run (the configuration, the quote file):
  // in a directory others may write to, it is read only as a file of a
  // trusted user, on a way of trusted users' directories (WalkTrust).
  bool steersRun = false;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ERRORS_FILE_ROLE_H_
