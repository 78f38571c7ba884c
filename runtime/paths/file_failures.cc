/*
 * Words the failures of opening and reading files, returning each as a RunTimeError for the caller
 * to throw. A refusal in a shared directory is put together from its kind, action, suspicion and
 * remedy, all judged from the same stat result so that the parts agree. A failure to open for
 * writing starts from the system's own error and gains ownership details and a command only where
 * permissions explain it.
 */
#include "runtime/paths/file_failures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/base/account_names.h"
#include "runtime/base/shell_word.h"
#include "runtime/base/directory_part.h"
#include "runtime/errors/posix_error.h"
#include "runtime/lines/line_scanner.h"
#include "runtime/paths/shared_directory.h"

namespace dictumix {

std::string InRole(const FailureSubject& subject) {
  return subject.role.empty() ? std::string() : " (" + subject.role + ")";
}

RunTimeError AlreadyOpen(const FailureSubject& subject, const FailureSubject& open, FailureLocation where) {
  return RunTimeError::With(failure::kFileAlreadyOpen, where, [&] {
    Diagnostic diagnostic{.subject = subject.name};
    // Naming both uses takes both roles. With either one missing the general sentence is used,
    // which still adds the subject's role if it has one.
    if (subject.role.empty() || open.role.empty()) {
      diagnostic.what = "the file is already open" + InRole(subject);
    } else {
      diagnostic.what = subject.role + " is already open as " + open.role;
    }
    return diagnostic;
  });
}

RunTimeError NoLineLeft(const FailureSubject& subject, int linesRead, FailureLocation where) {
  return RunTimeError::With(failure::kInputPastEnd, where, [&] {
    Diagnostic diagnostic{.subject = subject.name};
    if (linesRead == 0) {
      diagnostic.what = "the file holds no line: it is empty, or begins with the end mark 26";
    } else {
      diagnostic.what = "there is no line " + std::to_string(linesRead + 1) + " to read; the file holds " +
                        std::to_string(linesRead) + (linesRead == 1 ? " line" : " lines");
    }
    diagnostic.what += InRole(subject);
    return diagnostic;
  });
}

RunTimeError NumberFailure(int number, const FailureSubject& subject, FailureLocation where) {
  return RunTimeError::With(number, where, [&] {
    Diagnostic diagnostic{.subject = subject.name};
    if (number == failure::kInputPastEnd) {
      diagnostic.what = "there is no number to read, only blanks or nothing";
    } else if (number == failure::kOverflow) {
      diagnostic.what = "the number is outside -32768 to 32767";
    } else if (number == failure::kIllegalFunctionCall) {
      diagnostic.what = "no number ends within " + std::to_string(kLongestRawLine) +
                        " bytes: is the file a device without end?";
    } else {
      // Any number not tested above ends up with this wording, so a further failure number needs a
      // branch of its own.
      diagnostic.what = "the number's type mark does not fit it";
    }
    diagnostic.what += InRole(subject);
    return diagnostic;
  });
}

RunTimeError PlantedInSharedDirectory(const FailureSubject& subject, FailureLocation where) {
  struct stat found {};
  // lstat looks at the link itself, not at its target. The name may have changed again since the
  // open, so the full report is made only if a link or FIFO of another user is still there;
  // otherwise the general wording below serves.
  if (lstat(subject.name.c_str(), &found) == 0 && (S_ISLNK(found.st_mode) || S_ISFIFO(found.st_mode)) &&
      found.st_uid != geteuid()) {
    return RefusedInSharedDirectory(subject, std::string(), found, where);
  }
  return RunTimeError::With(failure::kAccessError, where, [&] {
    Diagnostic diagnostic{.subject = subject.name};
    diagnostic.what = "a symbolic link or FIFO of another user in a directory others may write to, "
                      "which the run does not follow or open" + InRole(subject);
    return diagnostic;
  });
}

namespace {

// Only regular files count: directories commonly have several links through their "." and ".."
// entries.
bool HardLinked(const struct stat& found) { return S_ISREG(found.st_mode) && found.st_nlink > 1; }

}  // namespace

std::string RefusedKind(const struct stat& found) {
  const std::string owner = UserName(found.st_uid);
  // Tested before the kinds, since such a file is also a regular one. The owner is named without
  // "another user", because a file's owner need not be who made the link.
  if (HardLinked(found)) return "a file with other hard links, owned by " + owner + ",";
  const char* kind = S_ISLNK(found.st_mode)    ? "a symbolic link"
                     : S_ISFIFO(found.st_mode) ? "a FIFO"
                     : S_ISREG(found.st_mode)  ? "a file"
                     : S_ISDIR(found.st_mode)  ? "a directory"
                                               : "a device";
  return std::string(kind) + " of another user (" + owner + ")";
}

const char* RefusedAction(const struct stat& found) {
  if (S_ISLNK(found.st_mode)) return "follow";
  if (S_ISDIR(found.st_mode)) return "enter";
  return S_ISREG(found.st_mode) && !HardLinked(found) ? "read" : "open";
}

std::string RefusedSuspicion(const struct stat& found) {
  if (HardLinked(found)) return "another user may have linked it there";
  if (S_ISREG(found.st_mode) || S_ISDIR(found.st_mode)) return "another user may have put it there";
  return std::string();
}

std::string RefusalRemedy(const struct stat& found, const std::string& name) {
  const std::string word = ShellWord(name);
  if (HardLinked(found)) {
    // The copy is a new file with a single link, and mv puts it in place of the shared one. The &&
    // leaves the name alone if the copy fails. The suffix is added before ShellWord, so that it
    // becomes part of the same shell word.
    return "if it is meant to be there, make it a file of its own: cp " + word + " " + ShellWord(name + ".new") +
           " && mv " + ShellWord(name + ".new") + " " + word;
  }
  struct stat place {};
  // If the directory cannot be looked at, the run's effective user stands in for its owner.
  const uid_t owner = stat(DirectoryPart(name).c_str(), &place) == 0 ? place.st_uid : geteuid();
  // Without -h, chown would change the file a link points to and leave the link as it is; -R takes
  // in what a directory holds.
  std::string remedy = std::string("if it is meant to be there, give it to the directory's owner: chown ") +
                       (S_ISLNK(found.st_mode) ? "-h " : S_ISDIR(found.st_mode) ? "-R " : "") + ShellWord(UserName(owner)) + " " + word;
  if (S_ISREG(found.st_mode) || S_ISDIR(found.st_mode)) {
    remedy += ", or move it to a directory that only trusted users may write";
  }
  return remedy;
}

RunTimeError RefusedInSharedDirectory(const FailureSubject& subject, const std::string& step,
                                      const struct stat& found, FailureLocation where) {
  return RunTimeError::With(failure::kAccessError, where, [&] {
    // The diagnostic and its remedy are about the entry that was refused. When that is a step on
    // the way, the name asked for appears only after "on the way to".
    const std::string& refused = step.empty() ? subject.name : step;
    Diagnostic diagnostic{.subject = refused};
    diagnostic.what = RefusedKind(found) + " in a directory others may write to, which the run does not " +
                      RefusedAction(found);
    if (const std::string suspicion = RefusedSuspicion(found); !suspicion.empty()) diagnostic.what += ": " + suspicion;
    if (!step.empty()) diagnostic.what += ", on the way to " + subject.name;
    diagnostic.what += InRole(subject) + "; " + RefusalRemedy(found, refused);
    return diagnostic;
  });
}

namespace {

// Whether the run's own credentials hold the group `gid` (a user added to a
// group holds it only from the next logon).
bool RunHoldsGroup(gid_t gid) {
  // Asked separately because getgroups need not list the effective group.
  if (getegid() == gid) return true;
  // A size of 0 only asks how many groups there are.
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // Only the entries this call filled are searched. If it fails, for instance because the list has
  // grown, the group counts as not held.
  const int held = getgroups(count, groups.data());
  return held > 0 && std::find(groups.begin(), groups.begin() + held, gid) != groups.begin() + held;
}

}  // namespace

std::string ModeDigits(mode_t mode) {
  char digits[8];
  // The mask drops the file type but keeps the set-id and sticky bits: 0100664 gives "0664" and
  // 02775 gives "2775". At most four digits and the end byte are written.
  std::snprintf(digits, sizeof digits, "%04o", static_cast<unsigned>(mode & 07777));
  return digits;
}

std::string SharersWriteCommand(const struct stat& place, gid_t group, const std::string& word) {
  if ((place.st_mode & S_IWOTH) != 0) return "chmod a+w " + word;
  // The group must be right before g+w means anything: on a file of another group it would let in
  // that group, not the directory's. Joined by &&, the chmod does not run if the chgrp fails.
  const std::string chgrp =
      group == place.st_gid ? std::string() : "chgrp " + ShellWord(GroupName(place.st_gid)) + " " + word + " && ";
  return chgrp + "chmod g+w " + word;
}

RunTimeError OpenForWritingFailure(int error, const FailureSubject& subject, const std::string& path,
                                   FailureLocation where) {
  RunTimeError failed = SystemFailure(error, FileAction::kOpenForWriting, where, &subject, path);
  struct stat file {};
  // The system's failure is returned as it is unless another user's file is shown to refuse the
  // write. AT_EACCESS tests the effective user, as the open does; if that user may write, the
  // file's mode is not the cause and advice about it would mislead.
  if ((error != EACCES && error != EPERM) || failed.Detail() == nullptr || stat(path.c_str(), &file) != 0 ||
      file.st_uid == geteuid() || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) {
    return failed;
  }
  return RunTimeError::With(failed.Number(), where, [&] {
    // A copy, so the number and the system's own wording are kept and the details are added after
    // them.
    Diagnostic diagnostic = *failed.Detail();
    const std::string owner = UserName(file.st_uid);
    std::string more =
        "the file is " + owner + "'s, mode " + ModeDigits(file.st_mode) + ", group " + GroupName(file.st_gid);
    struct stat place {};
    if (stat(DirectoryPart(path).c_str(), &place) == 0 && OthersMayWrite(place)) {
      // Every run of a shared rotation writes the file, each as its own user.
      const std::string word = ShellWord(path);
      const std::string group = GroupName(place.st_gid);
      // Membership is judged by the credentials of this process, so a user just added to the group
      // still gets this advice until the next logon.
      if ((place.st_mode & S_IWOTH) == 0 && !RunHoldsGroup(place.st_gid)) {
        // No mode of the file lets a user outside the group in.
        const std::string user = UserName(geteuid());
        more += "; the rotation here is shared by the group " + group + ", which may write the directory, and the "
                "user " + user + " is not a member of it: usermod -a -G " + ShellWord(group) + " " +
                ShellWord(user) + " (as root; it holds from the user's next logon)";
      } else {
        const std::string sharers = (place.st_mode & S_IWOTH) != 0 ? "every user" : "the group " + group;
        // A file of root's gives "(as root)"; one of alice's gives "(as alice or root)", since
        // only the owner or root may change its mode.
        more += "; in a rotation shared by " + sharers + ", which may write the directory, each run writes it: " +
                SharersWriteCommand(place, file.st_gid, word) + " (as " + (file.st_uid == 0 ? std::string() : owner + " or ") +
                "root), or make the set-up with dictumix-quotes init";
      }
    }
    diagnostic.what = diagnostic.what.empty() ? more : diagnostic.what + "; " + more;
    return diagnostic;
  });
}

RunTimeError NoPeer(const FailureSubject& subject, bool reading, FailureLocation where) {
  return RunTimeError::With(failure::kDeviceTimeout, where, [&] {
    Diagnostic diagnostic{.subject = subject.name};
    // `reading` tells which end the run opened, so the missing peer is the opposite one. The half
    // second in the text is kPeerWaitMilliseconds (500) and must change with it.
    diagnostic.what = std::string("the FIFO has no ") + (reading ? "writer" : "reader") +
                      ": nobody opened its other end within half a second" + InRole(subject);
    return diagnostic;
  });
}

}  // namespace dictumix
