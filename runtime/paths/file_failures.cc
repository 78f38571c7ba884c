#include "runtime/paths/file_failures.h"

#include <string>

#include "runtime/lines/line_scanner.h"

namespace dictumix {

std::string InRole(const FailureSubject& subject) {
  return subject.role.empty() ? std::string() : " (" + subject.role + ")";
}

RunTimeError AlreadyOpen(const FailureSubject& subject, const FailureSubject& open, FailureLocation where) {
  return RunTimeError::With(failure::kFileAlreadyOpen, where, [&] {
    Diagnostic diagnostic{.subject = subject.name};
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
      diagnostic.what = "the number's type mark does not fit it";
    }
    diagnostic.what += InRole(subject);
    return diagnostic;
  });
}

RunTimeError PlantedInSharedDirectory(const FailureSubject& subject, FailureLocation where) {
  return RunTimeError::With(failure::kAccessError, where, [&] {
    Diagnostic diagnostic{.subject = subject.name};
    diagnostic.what = "a symbolic link or FIFO of another user in a directory others may write to, "
                      "which the run does not follow or open" + InRole(subject);
    return diagnostic;
  });
}

RunTimeError RefusedInSharedDirectory(const FailureSubject& subject, const std::string& step,
                                      const struct stat& found, FailureLocation where) {
  const bool link = S_ISLNK(found.st_mode);
  if (step.empty() && (link || S_ISFIFO(found.st_mode))) return PlantedInSharedDirectory(subject, where);
  return RunTimeError::With(failure::kAccessError, where, [&] {
    const char* kind = link                          ? "a symbolic link of another user"
                       : S_ISFIFO(found.st_mode)     ? "a FIFO of another user"
                       : S_ISREG(found.st_mode)      ? "a file with other hard links"
                                                     : "a device of another user";
    Diagnostic diagnostic{.subject = step.empty() ? subject.name : step};
    diagnostic.what = std::string(kind) + " in a directory others may write to, which the run does not " +
                      (link ? "follow" : "open");
    if (S_ISREG(found.st_mode)) diagnostic.what += ": another user may have linked it there";
    if (!step.empty()) diagnostic.what += ", on the way to " + subject.name;
    diagnostic.what += InRole(subject);
    return diagnostic;
  });
}

RunTimeError NoPeer(const FailureSubject& subject, bool reading, FailureLocation where) {
  return RunTimeError::With(failure::kDeviceTimeout, where, [&] {
    Diagnostic diagnostic{.subject = subject.name};
    diagnostic.what = std::string("the FIFO has no ") + (reading ? "writer" : "reader") +
                      ": nobody opened its other end within half a second" + InRole(subject);
    return diagnostic;
  });
}

}  // namespace dictumix
