/*
 * Both functions split at the last slash, so a/b gives a and b.
 */
#include "runtime/base/directory_part.h"

namespace dictumix {

std::string DirectoryPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // For /etc the part before the slash is empty, hence the explicit root.
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string_view LastStep(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace dictumix
