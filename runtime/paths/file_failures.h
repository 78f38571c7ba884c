#ifndef DICTUMIX_RUNTIME_PATHS_FILE_FAILURES_H_
#define DICTUMIX_RUNTIME_PATHS_FILE_FAILURES_H_

#include <sys/stat.h>

#include <string>

#include "runtime/base/shell_word.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// The failures the file layer raises of its own, each with the diagnostic
// that names the file (`subject`, by the name it was opened under) and its
// role, at `where`. The failures the system reports are RaiseSystemFailure's.

// " (ROLE)" for a subject with a role; nothing otherwise.
std::string InRole(const FailureSubject& subject);

// Failure 55 for opening `subject` while it is the file `open`, already open.
RunTimeError AlreadyOpen(const FailureSubject& subject, const FailureSubject& open, FailureLocation where);

// Failure 62 for reading a line of `subject` at its end, after `linesRead` lines.
RunTimeError NoLineLeft(const FailureSubject& subject, int linesRead, FailureLocation where);

// The failure `number` (62, 6, 13, or 5 for a number without end) of
// reading a number of `subject`.
RunTimeError NumberFailure(int number, const FailureSubject& subject, FailureLocation where);

// Failure 75 for `subject`, a symbolic link or FIFO that another user has
// put in a directory others may write to, found at its name since it was
// opened: named as RefusedInSharedDirectory names it where the name still
// shows it (one more look at it), in general words otherwise.
RunTimeError PlantedInSharedDirectory(const FailureSubject& subject, FailureLocation where);

// Failure 75 for `subject`, whose way the shared-directory rule refuses at
// `found`: the name itself when `step` is empty, otherwise the step so
// named on the way to it (a link, or the file a link led to). Names the
// owner and the command that would make the rule take it (RefusalRemedy).
RunTimeError RefusedInSharedDirectory(const FailureSubject& subject, const std::string& step,
                                      const struct stat& found, FailureLocation where);

// What the shared-directory rule refused, in words with its owner's name:
// "a symbolic link of another user (alice)", "a file with other hard links,
// owned by alice,", and for a steering file or a directory on its way
// (WalkTrust::kSteering) "a file of another user (alice)", "a directory of
// another user (alice)". Reads the account file (UserName).
std::string RefusedKind(const struct stat& found);

// What the run does not do with `found`: "follow" a link, "enter" a
// directory, "read" a file of one link (refused for its owner), "open"
// anything else.
const char* RefusedAction(const struct stat& found);

// Who may have put the regular file or directory `found` where it was
// refused ("another user may have linked it there"); empty for a link,
// FIFO or device.
std::string RefusedSuspicion(const struct stat& found);

// The command that would make the rule take `found`, refused at `name`,
// as the end of a sentence: for a link, FIFO, device, a file of one link
// or a directory, given to the owner of the directory it lies in ("chown
// -h bbs NAME", -R for a directory and what it holds), the last two also moved to a directory that only trusted
// users may write; for a file with other hard links, made a file of its
// own by a copy.
std::string RefusalRemedy(const struct stat& found, const std::string& name);

// The failure of opening `subject` (at `path`) for writing, refused with
// `error` (SystemFailure). Where the file is there and another user's, and
// the run may not write it, the diagnostic adds its owner, mode and group
// and, in a directory others may write to, what a rotation shared by them
// needs of the file (writable by the directory's group: chmod g+w).
RunTimeError OpenForWritingFailure(int error, const FailureSubject& subject, const std::string& path,
                                   FailureLocation where);

// Failure 24 for the FIFO `subject`, which nobody opened at its other end
// (a writer when `reading`, a reader otherwise).
RunTimeError NoPeer(const FailureSubject& subject, bool reading, FailureLocation where);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FILE_FAILURES_H_
