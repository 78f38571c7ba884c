#include "runtime/errors/posix_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/base/directory_part.h"

namespace dictumix {

namespace {

// True when the directory that `path` names its file in exists. A name
// without a directory lives in the current directory.
bool DirectoryOfExists(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  struct stat status {};
  return stat(DirectoryPart(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Errors that mean the same whatever the file layer was doing; 0 for the rest.
int CommonFailure(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return failure::kAccessError;
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return failure::kPermissionDenied;
    default:
      return 0;
  }
}

bool IsNoSpace(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == kShortWrite;
}

int OpenFailure(int error, FileAction action, std::string_view path) {
  const bool reading = action == FileAction::kOpenForReading;
  switch (error) {
    case ENOENT:
      // Creating a file meets ENOENT only for a missing directory.
      if (!reading) return failure::kPathNotFound;
      return DirectoryOfExists(path) ? failure::kFileNotFound : failure::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return failure::kPathNotFound;
    case ENAMETOOLONG:
      return failure::kBadFileName;
    default:
      break;
  }
  if (const int common = CommonFailure(error); common != 0) return common;
  // No handle left, no room for a new directory entry, anything else.
  return reading ? failure::kFileNotFound : failure::kTooManyFiles;
}

// The current directory's name; empty when it has none (it was removed).
std::string CurrentDirectory() {
  std::string name(4096, '\0');
  while (getcwd(name.data(), name.size()) == nullptr) {
    if (errno != ERANGE) return {};
    name.resize(name.size() * 2);
  }
  name.resize(name.find('\0'));
  return name;
}

constexpr std::string_view kLookedForHere = "looked for in the current directory";

// What a refusal to open `name` leaves unsaid, or an empty text: for a
// name that is not there, where it was looked for when the current
// directory decided it; for a file that could not be made, that its
// directory refused it.
std::string OpenFailureDetail(int error, FileAction action, const std::string& name) {
  const bool relative = !name.empty() && name.front() != '/';
  if ((error == ENOENT || error == ENOTDIR) && relative) {
    const std::string here = CurrentDirectory();
    if (!here.empty()) return std::string(kLookedForHere) + ", " + here;
  }
  struct stat status {};
  if (action == FileAction::kOpenForWriting && error == EACCES && lstat(name.c_str(), &status) != 0 &&
      errno == ENOENT && DirectoryOfExists(name)) {
    const std::string directory = DirectoryPart(name);
    std::string which = "the directory \"" + directory + "\"";
    if (directory == ".") {
      const std::string here = CurrentDirectory();
      which = here.empty() ? "the current directory" : "the current directory, " + here + ",";
    }
    return which + " does not let this user make a file";
  }
  return {};
}

// The failure number for the errno value `error` met while doing `action`;
// for a missing file met while opening for reading, `path` decides between
// a missing file (53) and a missing directory on the way to it (76).
int FailureNumberFor(int error, FileAction action, std::string_view path) {
  switch (action) {
    case FileAction::kOpenForReading:
    case FileAction::kOpenForWriting:
      return OpenFailure(error, action, path);
    case FileAction::kReadFile:
      return error == EAGAIN ? failure::kPermissionDenied : failure::kAccessError;
    case FileAction::kReadDevice:
      return error == EAGAIN ? failure::kPermissionDenied : failure::kDeviceIoError;
    case FileAction::kWriteFile:
      if (IsNoSpace(error)) return failure::kDiskFull;
      return error == EAGAIN ? failure::kPermissionDenied : failure::kAccessError;
    case FileAction::kWriteDevice:
      if (error != kShortWrite && IsNoSpace(error)) return failure::kDiskFull;
      return failure::kDeviceIoError;
    case FileAction::kSeek:
      return failure::kAccessError;
  }
  return failure::kIllegalFunctionCall;
}

}  // namespace

std::string SystemReason(int error) {
  if (error == kShortWrite) return "took only part of the bytes written";
  return std::strerror(error);
}

RunTimeError SystemFailure(int error, FileAction action, FailureLocation where, const FailureSubject* subject,
                           std::string_view path) {
  const int number = FailureNumberFor(error, action, path);
  if (subject == nullptr) return RunTimeError(number, where);
  return RunTimeError::With(number, where, [&] {
    Diagnostic diagnostic{.subject = subject->name, .reason = SystemReason(error)};
    const char* doing = "";
    switch (action) {
      case FileAction::kOpenForReading:
      case FileAction::kOpenForWriting:
        break;
      case FileAction::kReadFile:
      case FileAction::kReadDevice:
        doing = "reading ";
        break;
      case FileAction::kWriteFile:
      case FileAction::kWriteDevice:
        doing = "writing ";
        break;
      case FileAction::kSeek:
        doing = "going back to the first line of ";
        break;
    }
    if (!subject->role.empty()) diagnostic.what = doing + subject->role;
    const std::string& name = subject->name;
    if (action != FileAction::kOpenForReading && action != FileAction::kOpenForWriting) return diagnostic;
    // A blank at either end is part of the name, and easily missed.
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) {
      if (!diagnostic.what.empty()) diagnostic.what += "; ";
      diagnostic.what += name.back() == ' ' ? "the name ends in a blank" : "the name begins with a blank";
    }
    const std::string detail = OpenFailureDetail(error, action, name);
    if (detail.empty()) return diagnostic;
    if (error == EACCES) {
      // The directory's refusal says more than the system's reason.
      diagnostic.reason.clear();
      diagnostic.what = diagnostic.what.empty() ? detail : detail + " (" + diagnostic.what + ")";
    } else if (diagnostic.what.ends_with("in the current directory") && detail.starts_with(kLookedForHere)) {
      // "the counter file in the current directory, /srv/bbs"
      diagnostic.what += detail.substr(kLookedForHere.size());
    } else {
      diagnostic.what += diagnostic.what.empty() ? detail : "; " + detail;
    }
    return diagnostic;
  });
}

void RaiseSystemFailure(int error, FileAction action, FailureLocation where,
                        const FailureSubject* subject, std::string_view path) {
  throw SystemFailure(error, action, where, subject, path);
}

const FailureSubject& StandardOutput() {
  static const FailureSubject kStandardOutput{.name = "standard output", .role = "the console's text"};
  return kStandardOutput;
}

}  // namespace dictumix
