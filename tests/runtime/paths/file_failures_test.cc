// The diagnostics of the file layer's failures.
#include "runtime/paths/file_failures.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/base/account_names.h"
#include "runtime/lines/line_scanner.h"
#include "runtime/files/sequential_files.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/file_table_fixture.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"
#include "tests/support/file_reads.h"

namespace dictumix {
namespace {

using testing::Raised;
using testing::WriteFile;

// The tests share the base fixture's table `files` and make their files under relative names, so
// in the current directory.
class FileFailuresTest : public testing::FileTableTest {};

// --- Diagnostics -------------------------------------------------------------

// The diagnostic line of the failure `operation` raises; "" when none.
std::string DiagnosticLineOf(const std::function<void()>& operation) {
  // An operation that raises nothing gives "", which equals none of the expected lines, so a
  // failure that does not come is reported as a mismatch.
  const std::optional<RunTimeError> error = Raised(operation);
  return error ? DiagnosticLine(DiagnosticOf(*error)) : std::string();
}

// Every failure on a file names it by the name it was opened under and says
// what it is to the run; a line at fault is named too.
TEST_F(FileFailuresTest, EveryFailureOnAFileNamesItAndItsRole) {
  // The roles' descriptions come back word for word in the expected lines, mostly in the brackets
  // at the end.
  const FileRole quotes{.description = "the quote file"};
  const FileRole display{.description = "the ANSI file"};
  // emptyName is a whole diagnostic of its own: when the name to open is empty, it replaces the
  // usual line, and its place "c.cfg", 4 is printed as "c.cfg:4:".
  const FileRole named{.description = "the plain file",
                       .emptyName = Diagnostic{"c.cfg", 4, "the line is empty; it should name the plain file", ""}};
  // Each file is laid out for one kind of failure: two.txt has exactly two lines, the second line
  // of long.txt has 40000 bytes against the 32766 allowed, and 40000 in big.num is above 32767.
  WriteFile("two.txt", "A\r\nB\r\n");
  WriteFile("empty.txt", "");
  WriteFile("long.txt", "A\r\n" + std::string(40000, 'x') + "\r\n");
  WriteFile("blank.num", "  ");
  WriteFile("big.num", "40000");
  WriteFile("mark.num", "2.5%");
  ASSERT_EQ(mkdir("folder", 0755), 0);
  struct DiagnosticCase {
    const char* name;
    std::function<void()> operation;
    std::string line;
  };
  // A relative name that is not there was looked for from here.
  const std::string here = "; looked for in the current directory, " + std::filesystem::current_path().string();
  // The operations run only when the loop below calls them, one after the other on the same table.
  // The suffix `here` is expected just where a relative name was not found; a full name, or a name
  // refused for its characters, goes without it.
  const DiagnosticCase kCases[] = {
      {"missing file", [&] { files.OpenInput(Text("gone.txt"), 1, quotes); },
       "dictumix: gone.txt: No such file or directory (the quote file" + here + ")\n"},
      {"missing file by its full name", [&] { files.OpenInput(Text("/nonexistent/gone.txt"), 1, quotes); },
       "dictumix: /nonexistent/gone.txt: No such file or directory (the quote file)\n"},
      {"a blank ends the name", [&] { files.OpenInput(Text("two.txt "), 1, quotes); },
       "dictumix: two.txt : No such file or directory (the quote file; the name ends in a blank" + here + ")\n"},
      {"a blank begins the name", [&] { files.OpenInput(Text(" two.txt"), 1, quotes); },
       "dictumix:  two.txt: No such file or directory (the quote file; the name begins with a blank" + here + ")\n"},
      {"missing directory for writing", [&] { files.OpenOutput(Text("no/b.ans"), 1, 78, display); },
       "dictumix: no/b.ans: No such file or directory (the ANSI file" + here + ")\n"},
      {"a directory", [&] { files.OpenInput(Text("folder"), 1, quotes); },
       "dictumix: folder: Is a directory (the quote file)\n"},
      {"a directory for writing", [&] { files.OpenOutput(Text("folder"), 1, 78, display); },
       "dictumix: folder: Is a directory (the ANSI file)\n"},
      {"forbidden character", [&] { files.OpenInput(Text("a|b"), 1, quotes); },
       "dictumix: a|b: the name holds the character |, which no file name may hold (the quote file)\n"},
      {"control byte", [&] { files.OpenInput(Text("a\nb"), 1, quotes); },
       "dictumix: a\\nb: the name holds the control byte 10 (LF), which no file name may hold (the quote file)\n"},
      {"misplaced colon", [&] { files.OpenInput(Text("ab:c"), 1, quotes); },
       "dictumix: ab:c: the name holds a colon not right after a drive letter at its start, which no file name "
       "may hold (the quote file)\n"},
      {"empty name, the role's diagnostic", [&] { files.OpenOutput(Text(""), 1, 78, named); },
       "dictumix: c.cfg:4: the line is empty; it should name the plain file\n"},
      {"empty name, no role", [&] { files.OpenOutput(Text(""), 1); }, "dictumix: file name: the name is empty\n"},
      {"the same file twice",
       [&] {
         // The second open is the one that fails. Its line gives the name and role of the second
         // open first, then the role under which the file is already held.
         files.OpenInput(Text("two.txt"), 1, quotes);
         files.OpenOutput(Text("two.txt"), 2, 78, display);
       },
       "dictumix: two.txt: the ANSI file is already open as the quote file\n"},
      {"the same missing file twice",
       [&] {
         // The names differ as text but lead to one place, so comparing the strings would miss
         // this. The line shows the name as the second open spelled it.
         files.OpenOutput(Text("new.ans"), 1, 78, display);
         files.OpenOutput(Text("./new.ans"), 2, 78, named);
       },
       "dictumix: ./new.ans: the plain file is already open as the ANSI file\n"},
      {"no line in the file",
       [&] {
         files.OpenInput(Text("empty.txt"), 1, quotes);
         testing::ReadLineOf(files, 1);
       },
       "dictumix: empty.txt: the file holds no line: it is empty, or begins with the end mark 26 (the quote "
       "file)\n"},
      {"no line left",
       [&] {
         files.OpenInput(Text("two.txt"), 1, quotes);
         testing::ReadLineOf(files, 1);
         testing::ReadLineOf(files, 1);
         testing::ReadLineOf(files, 1);
       },
       "dictumix: two.txt: there is no line 3 to read; the file holds 2 lines (the quote file)\n"},
      {"a line too long, read",
       [&] {
         // The first read takes the line "A", which makes the long line number 2, the number
         // expected after the file name.
         files.OpenInput(Text("long.txt"), 1, quotes);
         testing::ReadLineOf(files, 1);
         testing::ReadLineOf(files, 1);
       },
       "dictumix: long.txt:2: the line is longer than 32766 bytes, the longest a line may be (the quote file)\n"},
      {"a line too long, read after a rewind",
       [&] {
         files.OpenInput(Text("long.txt"), 1, quotes);
         // Passing over a line and then rewinding must start the line count afresh. The long line
         // is then again number 2, as in the case before; a count carried over the rewind would
         // name another line.
         files.SkipLines(1, 1);
         files.Rewind(1);
         testing::ReadLineOf(files, 1);
         testing::ReadLineOf(files, 1);
       },
       "dictumix: long.txt:2: the line is longer than 32766 bytes, the longest a line may be (the quote file)\n"},
      {"a line too long, passed over",
       [&] {
         files.OpenInput(Text("long.txt"), 1, quotes);
         // Five lines are asked for though the file has two, but the long line is met before the
         // end. When lines are passed over, the expected diagnostic gives no line number.
         files.SkipLines(1, 5);
       },
       "dictumix: long.txt: a line is longer than 32766 bytes, the longest a line may be (the quote file)\n"},
      {"no number",
       [&] {
         files.OpenInput(Text("blank.num"), 1, {.description = "the counter file"});
         testing::ReadIntegerOf(files, 1);
       },
       "dictumix: blank.num: there is no number to read, only blanks or nothing (the counter file)\n"},
      {"a number too large",
       [&] {
         files.OpenInput(Text("big.num"), 1, {.description = "the counter file"});
         testing::ReadIntegerOf(files, 1);
       },
       "dictumix: big.num: the number is outside -32768 to 32767 (the counter file)\n"},
      {"a type mark that does not fit",
       [&] {
         // The file holds 2.5%, where the mark % does not fit a number with a fraction; the value
         // itself is well within range, so the mark alone is at fault.
         files.OpenInput(Text("mark.num"), 1, {.description = "the counter file"});
         testing::ReadIntegerOf(files, 1);
       },
       "dictumix: mark.num: the number's type mark does not fit it (the counter file)\n"},
      {"a write-out on a full device",
       [&] {
         // Five bytes are written against the 4 given at the open, and nothing is closed inside
         // the operation, so the failure must come before any close.
         files.OpenOutput(Text("/dev/full"), 1, 4, display);
         files.WriteText(1, Text("abcde"));
       },
       "dictumix: /dev/full: No space left on device (writing the ANSI file)\n"},
      {"closing on a full device",
       [&] {
         files.OpenOutput(Text("/dev/full"), 1, 78, display);
         files.WriteText(1, Text("x"));
         // The close belongs to the operation, so that a failure first met when the last bytes go
         // out is caught and compared too. The line is the same as for a failing write.
         files.CloseAll();
       },
       "dictumix: /dev/full: No space left on device (writing the ANSI file)\n"},
  };
  for (const DiagnosticCase& c : kCases) {
    EXPECT_EQ(DiagnosticLineOf(c.operation), c.line) << c.name;
    // The cases all use number 1, so it has to be free again before the next one. This call is
    // outside Raised: an exception from it would end the test.
    files.CloseAll();
  }
}

// A FIFO can be read but not repositioned, so the seek behind the rewind fails with the system's
// "Illegal seek". The bracket then tells what was being done, not just the role.
TEST_F(FileFailuresTest, ARewindThatTheFileRefusesNamesTheFile) {
  ASSERT_EQ(mkfifo("quotes.fifo", 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread of its
  // own. Its three bytes fit in the pipe's buffer, which lets it finish, and the join return,
  // before any line is read.
  std::thread writer([] { WriteFile("quotes.fifo", "A\r\n"); });
  files.OpenInput(Text("quotes.fifo"), 1, {.description = "the quote file"});
  writer.join();
  EXPECT_EQ(DiagnosticLineOf([&] { files.Rewind(1); }),
            "dictumix: quotes.fifo: Illegal seek (going back to the first line of the quote file)\n");
}

// --- Owners ------------------------------------------------------------------

// What `look` returns, computed in a child process that runs as the user
// 65534 (in the group 65534 and the supplementary groups `groups`), for
// whom file permissions hold.
std::string AsAnotherUser(const std::function<std::string()>& look, const std::vector<gid_t>& groups = {}) {
  // The pipe carries the text back, since memory the child changes after the fork is not seen by
  // the parent.
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    // The order matters: the groups are set while the process is still root, because giving up the
    // user id first would take away the right to change them. The && chain stops at the first
    // refusal, and `look` then never runs under the wrong identity.
    std::string text = setresgid(65534, 65534, 65534) == 0 && setgroups(groups.size(), groups.data()) == 0 &&
                               setresuid(65534, 65534, 65534) == 0
                           ? look()
                           : std::string("cannot become another user");
    const ssize_t written = write(ends[1], text.data(), text.size());
    // _exit leaves without running the exit handlers or flushing the output buffers copied from
    // the parent, which would otherwise act twice.
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // The parent must drop its own writing end, or the loop below would never see the end of the
  // pipe and would wait for ever.
  close(ends[1]);
  std::string text;
  char block[4096];
  // Reading comes before waiting for the child: a child with more text than the pipe holds would
  // block in its write, and the two would wait for each other.
  for (ssize_t n; (n = read(ends[0], block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
  close(ends[0]);
  testing::WaitForCommand(child);
  return text;
}

// A file that the run may not write names its owner, mode and group; in a
// directory others may write to, also what a rotation they share needs of
// it, and for a user outside the group that shares it, that the user is
// not a member (no mode of the file would help). The run's own file, or one
// it may write, is named as the system's failure alone.
TEST_F(FileFailuresTest, AFileOfAnotherUserThatTheRunMayNotWriteNamesItsOwnerAndWhatASharedRotationNeeds) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  const std::optional<gid_t> users = GroupId("users");
  // The child's main group is 65534, so if users had that number, the user would be a member in
  // every case and the case of an outsider could not be set up.
  if (!users || *users == 65534) GTEST_SKIP() << "no group users here";
  struct OwnerCase {
    const char* name;
    const char* directoryMode;  // of "d", root's, group users
    const char* fileSetUp;      // shell commands for "d/f"
    bool member;                // the run's user is in the group users
    const char* line;
  };
  // The directory's mode decides the advice: 0755 gives none, 2775 speaks of the group users, and
  // 1777 of every user. Within 2775 the file decides: mode 0644 needs chmod, group root needs
  // chgrp as well, and a file already right at 0664 with group users leaves only the membership to
  // mend.
  const OwnerCase kCases[] = {
      {"a directory only its owner writes", "0755", "touch d/f && chmod 644 d/f", true,
       "dictumix: d/f: Permission denied (the ANSI file; the file is root's, mode 0644, group root)\n"},
      {"a group's directory, the file of the group", "2775", "touch d/f && chgrp users d/f && chmod 644 d/f", true,
       "dictumix: d/f: Permission denied (the ANSI file; the file is root's, mode 0644, group users; in a rotation "
       "shared by the group users, which may write the directory, each run writes it: chmod g+w d/f (as root), or "
       "make the set-up with dictumix-quotes init)\n"},
      {"a group's directory, the file of another group", "2775", "touch d/f && chgrp root d/f && chmod 664 d/f",
       true,
       "dictumix: d/f: Permission denied (the ANSI file; the file is root's, mode 0664, group root; in a rotation "
       "shared by the group users, which may write the directory, each run writes it: chgrp users d/f && chmod "
       "g+w d/f (as root), or make the set-up with dictumix-quotes init)\n"},
      {"a group's directory, a user outside the group", "2775", "touch d/f && chgrp users d/f && chmod 664 d/f",
       false,
       "dictumix: d/f: Permission denied (the ANSI file; the file is root's, mode 0664, group users; the rotation "
       "here is shared by the group users, which may write the directory, and the user nobody is not a member of "
       "it: usermod -a -G users nobody (as root; it holds from the user's next logon))\n"},
      {"a world-writable directory", "1777", "touch d/f && chown 65533 d/f && chmod 644 d/f", false,
       "dictumix: d/f: Permission denied (the ANSI file; the file is 65533's, mode 0644, group root; in a rotation "
       "shared by every user, which may write the directory, each run writes it: chmod a+w d/f (as 65533 or "
       "root), or make the set-up with dictumix-quotes init)\n"},
      {"the run's own file", "0777", "touch d/f && chown 65534 d/f && chmod 444 d/f", false,
       "dictumix: d/f: Permission denied (the ANSI file)\n"},
  };
  // The expected lines hold "65533's" and "the user nobody" as fixed text, so they fit only where
  // 65533 has no account name and is shown by its number, and 65534 is called nobody.
  if (UserName(65533) != "65533") GTEST_SKIP() << "the user 65533 has a name here";
  if (UserName(65534) != "nobody") GTEST_SKIP() << "the user 65534 is not nobody here";
  // The child runs as another user and looks up d/f from this directory, so it needs search
  // permission here.
  ASSERT_EQ(chmod(".", 0755), 0);
  for (const OwnerCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The directory is made anew, so no owner or mode is left from the case before. It gets its
    // group before the file is made, and mkdir -m sets the mode whatever the umask is.
    const std::string setUp = std::string("rm -rf d && mkdir -m ") + c.directoryMode + " d && chgrp users d && " +
                              c.fileSetUp;
    // The commands are joined with &&, so status 0 means that each step worked.
    ASSERT_EQ(testing::RunCommandLine({"sh", "-c", setUp}).exitStatus, 0);
    const std::string line = AsAnotherUser(
        [] {
          const FailureSubject subject{.name = "d/f", .role = "the ANSI file"};
          // The error number EACCES is handed in and no open is tried, so the case tests the
          // wording alone. It has to run in the child, as the text depends on who the user is and
          // which groups it is in.
          return DiagnosticLine(DiagnosticOf(OpenForWritingFailure(EACCES, subject, "d/f", FailureLocation{})));
        },
        c.member ? std::vector<gid_t>{*users} : std::vector<gid_t>{});
    // If the child could not change its identity, its own message arrives here in place of a
    // diagnostic and shows up in the mismatch.
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
}  // namespace dictumix
