/*
 * Finds the error number a run would raise for a file name, from the name itself or from the file
 * system, without opening or creating anything.
 */
#include "quotes/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/base/directory_part.h"
#include "runtime/paths/file_name.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/lines/text.h"

namespace dictumix::quotes {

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
  // ENOENT fits a missing file as well as a missing directory, so the parent decides: the file can
  // be created only where that exists and grants both write and search.
  const std::string directory = DirectoryPart(name);
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return failure::kPathNotFound;
  return faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : failure::kAccessError;
}

}  // namespace dictumix::quotes
