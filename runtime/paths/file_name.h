#ifndef DICTUMIX_RUNTIME_PATHS_FILE_NAME_H_
#define DICTUMIX_RUNTIME_PATHS_FILE_NAME_H_

#include <string>

#include "runtime/errors/file_role.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/lines/text.h"

namespace dictumix {

// The name rule: the bytes of `name` as a path. Failure 52 at `where` for
// an empty name, 64 for a name holding a control byte, one of *?"+,;<=>[]|
// or a colon anywhere but after a leading drive letter. The diagnostic of
// an empty name is the role's, when it has one; the others name the name
// and the role's description.
std::string CheckedName(const Text& name, FailureLocation where, const FileRole& role = {});

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FILE_NAME_H_
