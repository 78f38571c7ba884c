#include "quotes/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/file_name.h"
#include "runtime/run_time_error.h"
#include "runtime/text.h"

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
  try {
    CheckedName(Text(name), FailureLocation{});
    return 0;
  } catch (const RunTimeError& error) {
    return error.Number();
  }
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

NameIdentity IdentityOf(const std::string& name) {
  NameIdentity identity;
  struct stat status {};
  if (stat(name.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    return identity;
  }
  identity.path = FullName(AbsoluteName(name), true);
  return identity;
}

bool SameFile(const NameIdentity& a, const NameIdentity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

}  // namespace dictumix::quotes
