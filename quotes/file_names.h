#ifndef DICTUMIX_QUOTES_FILE_NAMES_H_
#define DICTUMIX_QUOTES_FILE_NAMES_H_

#include <string>
#include <string_view>

namespace dictumix::quotes {

// The failure a run's name rule (CheckedName) raises for the name `name`
// before it looks at the file system, or 0 for a name it takes.
int NameFailure(std::string_view name);

// The failure a run meets when it opens `name` for writing (creating it when
// it does not exist), found without opening or creating anything: 0 when it
// can, 75 "Path/File access error" for a directory or a refused access, 76
// "Path not found" for a missing directory on the way.
int WriteFailure(const std::string& name);

}  // namespace dictumix::quotes

#endif  // DICTUMIX_QUOTES_FILE_NAMES_H_
