#ifndef DICTUMIX_RUNTIME_BASE_DIRECTORY_PART_H_
#define DICTUMIX_RUNTIME_BASE_DIRECTORY_PART_H_

#include <string>
#include <string_view>

namespace dictumix {

// The two parts of a file name: the directory its last step lies in and
// that last step. Nothing is looked up; a name is taken as bytes.

// The directory part of `path`: all before its last separator, "/" for a
// name at the root and "." for a name without a separator. Separators at
// the end of `path` are part of its last step (which is then empty).
std::string DirectoryPart(std::string_view path);

// The last step of `path`: all after its last separator (all of it when it
// has none).
std::string_view LastStep(std::string_view path);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_DIRECTORY_PART_H_
