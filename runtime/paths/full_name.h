#ifndef DICTUMIX_RUNTIME_PATHS_FULL_NAME_H_
#define DICTUMIX_RUNTIME_PATHS_FULL_NAME_H_

#include <string>

namespace dictumix {

// `path` itself when the current directory cannot be told.
std::string AbsoluteName(const std::string& path);

// The longest leading part of `absolute` that exists, its links resolved,
// then the rest in lexical normal form ("." and "name/.." taken out). A
// part that cannot be examined stays lexical; a name not absolute stays as
// it is. `missing`, known, spares one look-up.
std::string FullName(const std::string& absolute, bool missing = false);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FULL_NAME_H_
