#ifndef DICTUMIX_RUNTIME_PATHS_FILE_FAILURES_H_
#define DICTUMIX_RUNTIME_PATHS_FILE_FAILURES_H_

#include <sys/stat.h>

#include <string>

#include "runtime/base/shell_word.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// The failures the file layer raises of its own, each with a diagnostic
// naming the file and its role; the system's are RaiseSystemFailure's.

// " (ROLE)", or nothing without a role.
std::string InRole(const FailureSubject& subject);

// Failure 55: `subject` is the file `open`, already open.
RunTimeError AlreadyOpen(const FailureSubject& subject, const FailureSubject& open, FailureLocation where);

// Failure 62 after `linesRead` lines.
RunTimeError NoLineLeft(const FailureSubject& subject, int linesRead, FailureLocation where);

// `number` is 62, 6, 13, or 5 for a number without end.
RunTimeError NumberFailure(int number, const FailureSubject& subject, FailureLocation where);

// Failure 75 for a link or FIFO another user put at `subject`'s name since
// it was opened: named in full where one more look still shows it.
RunTimeError PlantedInSharedDirectory(const FailureSubject& subject, FailureLocation where);

// Failure 75 at `found`: the name itself when `step` is empty, else that
// step on the way. Names the owner and the fix (RefusalRemedy).
RunTimeError RefusedInSharedDirectory(const FailureSubject& subject, const std::string& step,
                                      const struct stat& found, FailureLocation where);

// "a symbolic link of another user (alice)", "a directory of another user
// (alice)" ... Reads the account file.
std::string RefusedKind(const struct stat& found);

// "follow", "enter", "read" (a file of one link) or "open".
const char* RefusedAction(const struct stat& found);

// "another user may have linked it there"; empty for a link, FIFO or device.
std::string RefusedSuspicion(const struct stat& found);

// The end of a sentence: "chown -h bbs NAME" for the directory's owner (-R
// for a directory), or moving it; a copy for a file with other hard links.
std::string RefusalRemedy(const struct stat& found, const std::string& name);

// The permission bits of `mode` as four octal digits: "0664".
std::string ModeDigits(mode_t mode);

// The command that lets the users who may write the directory `place` (its
// group, or everybody where it is world-writable) write the file named by
// the shell word `word`, whose group is `group`: chmod a+w, or chmod g+w
// after a chgrp to the directory's group where the file's differs.
std::string SharersWriteCommand(const struct stat& place, gid_t group, const std::string& word);

// The diagnostic adds the owner, mode and group of another user's file the
// run may not write, and in a shared directory the chmod g+w it needs.
RunTimeError OpenForWritingFailure(int error, const FailureSubject& subject, const std::string& path,
                                   FailureLocation where);

// Failure 24: nobody opened the FIFO's other end.
RunTimeError NoPeer(const FailureSubject& subject, bool reading, FailureLocation where);

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PATHS_FILE_FAILURES_H_
