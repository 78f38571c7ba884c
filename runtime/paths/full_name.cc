#include "runtime/paths/full_name.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace dictumix {

namespace {

// The absolute name `path` in lexical normal form. A name ending in a
// separator, ".", or a ".." that took a step back keeps one trailing
// separator.
std::string LexicallyNormal(std::string_view path) {
  std::string result;  // "/a/b", the root as ""
  bool trailing = false;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      trailing = true;
      continue;
    }
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!result.empty()) result.erase(result.rfind('/'));
      trailing = true;
    } else if (part == ".") {
      trailing = true;
    } else {
      result += '/';
      result += part;
      trailing = false;
    }
    i = end;
  }
  if (result.empty()) return "/";
  if (trailing) result += '/';
  return result;
}

// The resolved form of the existing name `path` (symbolic links, "." and
// ".." resolved); false, with errno set, when it cannot be resolved.
bool Resolved(const std::string& path, std::string& resolved) {
  std::array<char, PATH_MAX> buffer;  // filled by realpath
  if (realpath(path.c_str(), buffer.data()) == nullptr) return false;
  resolved.assign(buffer.data());
  return true;
}

// True when the steps `rest` ("/name/name...") hold no "." or ".." step,
// no empty one and no trailing separator, so that appending them to a
// resolved path keeps it in lexical normal form.
bool PlainSteps(std::string_view rest) {
  for (std::size_t i = 0; i < rest.size();) {
    const std::size_t end = std::min(rest.find('/', i + 1), rest.size());
    const std::string_view step = rest.substr(i + 1, end - i - 1);
    if (step.empty() || step == "." || step == "..") return false;
    i = end;
  }
  return true;
}

}  // namespace

std::string AbsoluteName(const std::string& path) {
  if (path.front() == '/') return path;
  std::array<char, PATH_MAX> directory;  // filled by getcwd
  if (getcwd(directory.data(), directory.size()) == nullptr) return path;
  std::string absolute(directory.data());
  if (absolute.back() != '/') absolute += '/';
  absolute += path;
  return absolute;
}

std::string FullName(const std::string& absolute, bool missing) {
  if (absolute.front() != '/') return absolute;
  std::string resolved;
  int error = ENOENT;
  if (!missing) {
    if (Resolved(absolute, resolved)) return resolved;
    error = errno;
  }
  // The leading parts exist up to some step and no further: try them from
  // the longest down.
  std::size_t cut = absolute.size();
  while ((error == ENOENT || error == ENOTDIR) && cut > 0) {
    cut = absolute.rfind('/', cut - 1);
    const std::string head = cut == 0 ? std::string("/") : absolute.substr(0, cut);
    if (Resolved(head, resolved)) {
      const std::string_view rest = std::string_view(absolute).substr(cut);
      if (resolved != "/" && PlainSteps(rest)) return resolved.append(rest);
      return LexicallyNormal(resolved.append(rest));
    }
    error = errno;
  }
  return LexicallyNormal(absolute);
}

}  // namespace dictumix
