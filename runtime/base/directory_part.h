#ifndef DICTUMIX_RUNTIME_BASE_DIRECTORY_PART_H_
#define DICTUMIX_RUNTIME_BASE_DIRECTORY_PART_H_

#include <string>
#include <string_view>

namespace dictumix {

// The two parts of a file name: the directory its last step lies in and
// that last step. Nothing is looked up; a name is taken as bytes.

// All before the last separator; "/" at the root, "." without one. A
// trailing separator leaves the last step empty.
std::string DirectoryPart(std::string_view path);

// All after the last separator; all of `path` without one.
std::string_view LastStep(std::string_view path);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_DIRECTORY_PART_H_
