#include "runtime/file_name.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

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

// The directory part of `path` ("." for a name without one).
std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// stat() of the directory part of `path` (DirectoryPart), without making
// a name for the common directories "." and "/".
int StatDirectoryOf(const std::string& path, struct stat& status) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return stat(".", &status);
  if (slash == 0) return stat("/", &status);
  return stat(path.substr(0, slash).c_str(), &status);
}

// True when the directory holding the last step of `path` may be written
// by other users than its owner; its owner in `owner`.
bool InSharedDirectory(const std::string& path, uid_t& owner) {
  struct stat place {};
  if (StatDirectoryOf(path, place) != 0) return false;  // the open finds out
  owner = place.st_uid;
  return (place.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The characters no file name may hold, by byte: a look-up per byte of a
// name costs less than searching the list for each.
constexpr std::array<bool, 256> kForbiddenInNames = [] {
  std::array<bool, 256> forbidden{};
  for (const char ch : std::string_view("*?\"+,;<=>[]|")) forbidden[static_cast<unsigned char>(ch)] = true;
  return forbidden;
}();
// The bytes the name rule looks at more closely: the forbidden ones, the
// control bytes and the colon. Every other byte passes with one look-up.
constexpr std::array<bool, 256> kExaminedInNames = [] {
  std::array<bool, 256> examined = kForbiddenInNames;
  for (std::size_t byte = 0; byte < 32; ++byte) examined[byte] = true;
  examined[':'] = true;
  return examined;
}();

// The most links followed on the way, as the system's own limit.
constexpr int kMostLinks = 40;

// Failure 64 for the name `bytes`, which holds what `holds` says.
RunTimeError BadName(std::string_view bytes, const std::string& holds, const FileRole& role,
                     FailureLocation where) {
  return RunTimeError::With(failure::kBadFileName, where, [&] {
    Diagnostic diagnostic{.subject = std::string(bytes)};
    diagnostic.what = "the name holds " + holds + ", which no file name may hold";
    if (!role.description.empty()) diagnostic.what += " (" + role.description + ")";
    return diagnostic;
  });
}

}  // namespace

FollowedName FollowLastStep(const std::string& path) {
  FollowedName result{path, false, true, false, false};
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    const bool found = lstat(result.path.c_str(), &status) == 0;
    const bool link = found && S_ISLNK(status.st_mode);
    if (links == 0 && !link && (!found || !S_ISFIFO(status.st_mode))) {
      result.direct = true;
      return result;
    }
    uid_t owner = 0;
    const bool shared = InSharedDirectory(result.path, owner);
    result.shared = result.shared || shared;
    if (!found) return result;
    // A link or a FIFO in a shared directory is used only when it belongs
    // to the run's user or to the directory's owner.
    if ((link || S_ISFIFO(status.st_mode)) && shared && status.st_uid != geteuid() && status.st_uid != owner) {
      result.refused = true;
      return result;
    }
    if (!link) return result;
    std::array<char, PATH_MAX> target;  // filled by readlink
    const ssize_t length = readlink(result.path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) break;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.front() != '/') next = DirectoryPart(result.path) + "/" + next;
    result.path = std::move(next);
  }
  // A loop, or a link that cannot be read: the open reports it as it would.
  return FollowedName{path, false, false, result.shared};
}

std::string CheckedName(const Text& name, FailureLocation where, const FileRole& role) {
  const std::string_view bytes = name.Bytes();
  if (bytes.empty()) {
    throw RunTimeError::With(failure::kBadFileNameOrNumber, where, [&] {
      if (!role.emptyName.subject.empty()) return role.emptyName;
      Diagnostic diagnostic{.subject = "file name", .what = "the name is empty"};
      if (!role.description.empty()) diagnostic.what += " (" + role.description + ")";
      return diagnostic;
    });
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!kExaminedInNames[byte]) continue;
    if (byte < 32) {
      const char* called = byte == 10 ? " (LF)" : byte == 9 ? " (tab)" : "";
      throw BadName(bytes, "the control byte " + std::to_string(byte) + called, role, where);
    }
    if (kForbiddenInNames[byte]) {
      throw BadName(bytes, std::string("the character ") + static_cast<char>(byte), role, where);
    }
    if (byte == ':') {
      const auto first = static_cast<unsigned char>(bytes[0]);
      const bool driveLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
      if (i != 1 || !driveLetter) {
        throw BadName(bytes, "a colon not right after a drive letter at its start", role, where);
      }
    }
  }
  return std::string(bytes);
}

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

namespace {

// The last step of `path` (all of it when it has no separator).
std::string_view LastStep(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

// True when `step` names an entry of its directory: not empty, "." or "..".
bool IsEntry(std::string_view step) { return !step.empty() && step != "." && step != ".."; }

}  // namespace

MissingName::MissingName(const std::string& path, bool missing) : path_(path), missing_(missing) {
  const std::string_view step = LastStep(path);
  if (!IsEntry(step)) return;
  struct stat directory {};
  if (StatDirectoryOf(path, directory) != 0 || !S_ISDIR(directory.st_mode)) return;
  placed_ = true;
  device_ = directory.st_dev;
  inode_ = directory.st_ino;
  stepStart_ = path.size() - step.size();
}

const std::string& MissingName::Full() {
  if (fullName_.empty()) fullName_ = FullName(AbsoluteName(path_), missing_);
  return fullName_;
}

FileIdentity::FileIdentity(MissingName&& missing, const struct stat& status)
    : device_(status.st_dev), inode_(status.st_ino), looked_(true), place_(std::move(missing)) {
  // The file exists now.
  place_.missing_ = false;
}

bool FileIdentity::Names(MissingName& missing) {
  if (!looked_) {
    // Names whose last steps are different entries are at different
    // places, and their full paths end in different steps: no look needed.
    const std::string_view step = LastStep(place_.path_);
    if (missing.Placed() && IsEntry(step) && step != missing.Step()) return false;
    place_ = MissingName(place_.path_, /*missing=*/false);
    looked_ = true;
  }
  if (place_.Placed() && missing.Placed()) return place_.SamePlace(missing);
  return place_.Full() == missing.Full();
}

}  // namespace dictumix
