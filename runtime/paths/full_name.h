#ifndef DICTUMIX_RUNTIME_PATHS_FULL_NAME_H_
#define DICTUMIX_RUNTIME_PATHS_FULL_NAME_H_

#include <string>

namespace dictumix {

// `path` made absolute against the current directory, as it stands; `path`
// itself when the current directory cannot be told.
std::string AbsoluteName(const std::string& path);

// The full path of the name `absolute` (made absolute by AbsoluteName):
// the longest leading part that exists with its symbolic links resolved,
// then the rest in lexical normal form (single separators, no "." steps,
// each "name/.." taken out, ".." at the root dropped). Case matters. A part
// that cannot be examined leaves the lexical form alone; a name that is not
// absolute stays as it is. `missing` tells that the whole name is known
// not to reach a file, which spares one look-up.
std::string FullName(const std::string& absolute, bool missing = false);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FULL_NAME_H_
