#include "quotes/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "runtime/run_time_error.h"

namespace dictumix::quotes {

namespace {

// The directory part of `name` ("." when it has none) and its last step.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {".", name};
  return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

}  // namespace

int NameFailure(std::string_view name) {
  if (name.empty()) return failure::kBadFileNameOrNumber;
  static constexpr std::string_view kForbidden = "*?\"+,;<=>[]|";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 32 || kForbidden.find(static_cast<char>(byte)) != std::string_view::npos) return failure::kBadFileName;
    if (byte == ':') {
      const auto first = static_cast<unsigned char>(name[0]);
      const bool driveLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
      if (i != 1 || !driveLetter) return failure::kBadFileName;
    }
  }
  return 0;
}

int WriteFailure(const std::string& name) {
  struct stat status {};
  if (stat(name.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return failure::kAccessError;
    return faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : failure::kAccessError;
  }
  if (errno == ENOTDIR) return failure::kPathNotFound;
  if (errno != ENOENT) return failure::kAccessError;
  const std::string directory = SplitName(name).first;
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return failure::kPathNotFound;
  return faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : failure::kAccessError;
}

FileIdentity IdentityOf(const std::string& name) {
  FileIdentity identity;
  struct stat status {};
  if (stat(name.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    return identity;
  }
  const auto [directory, last] = SplitName(name);
  char resolved[PATH_MAX];
  if (realpath(directory.c_str(), resolved) != nullptr) {
    identity.path = std::string(resolved) + "/" + last;
  } else if (!name.empty() && name.front() == '/') {
    identity.path = name;
  } else {
    char here[PATH_MAX];
    identity.path = (getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" : std::string()) + name;
  }
  return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

}  // namespace dictumix::quotes
