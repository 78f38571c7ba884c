/*
 * Drives a SequentialFiles table by file number through reading, writing, closing and misuse, and
 * checks the results on disk. The tests work on the table `files` that their fixture provides,
 * with relative names. Where an operation must be refused, FailureOf runs it and gives the failure
 * number as an int, while Raised gives the whole error so that its location can be compared. Cases
 * that need another user or a used-up descriptor table run in a child process through InChild,
 * whose result is then the failure number or the body's own return value. The later tests cover
 * discarded numbers, which accept writes but stand for no file.
 */
#include "runtime/files/sequential_files.h"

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

#include "runtime/lines/line_scanner.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/file_table_fixture.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"
#include "tests/support/file_reads.h"

// POSIX leaves the declaration of environ to the program; posix_spawn below passes it on, so the
// spawned program gets this process's environment.
extern char** environ;

namespace dictumix {
namespace {

using testing::Escaped;
using testing::InChild;
using testing::FailureOf;
using testing::Raised;
using testing::ReadFile;
using testing::WriteFile;

class SequentialFilesTest : public testing::FileTableTest {};

// --- Reading lines ---------------------------------------------------------

TEST_F(SequentialFilesTest, ReadingIntoATextReplacesItsBytes) {
  // The first line has 24 bytes and the second has one, so bytes left over from the earlier read
  // would show up in the comparison with "B".
  WriteFile("lines.txt", "a much longer first line\r\nB\r\n");
  files.OpenInput(Text("lines.txt"), 1);
  Text line("old");
  files.ReadLine(1, line);
  EXPECT_EQ(line, Text("a much longer first line"));
  ASSERT_TRUE(files.TryReadLine(1, line));
  EXPECT_EQ(line, Text("B"));
  // At the end nothing is consumed and the Text keeps its bytes.
  EXPECT_FALSE(files.TryReadLine(1, line));
  EXPECT_EQ(line, Text("B"));
  // Skipping at the end is no failure: five lines are asked for, none is left, and the count
  // returned is 0. ReadLine in the same place raises 62.
  EXPECT_EQ(files.SkipLines(1, 5), 0);
  EXPECT_EQ(FailureOf([&] { files.ReadLine(1, line); }), 62);
}

TEST_F(SequentialFilesTest, TheNewReadsRefuseWhatReadLineRefuses) {
  files.OpenOutput(Text("out.txt"), 2);
  struct MisuseCase {
    const char* name;
    std::function<void(SequentialFiles&, Text&)> read;
  };
  // The operations take the table as a parameter, so the same three can run against `files`, where
  // number 2 is open for writing, and against a table where number 2 is not open.
  static const MisuseCase kCases[] = {
      {"ReadLine into a Text", [](SequentialFiles& f, Text& t) { f.ReadLine(2, t); }},
      {"TryReadLine", [](SequentialFiles& f, Text& t) { f.TryReadLine(2, t); }},
      {"SkipLines", [](SequentialFiles& f, Text&) { f.SkipLines(2, 1); }},
  };
  for (const MisuseCase& c : kCases) {
    Text line;
    EXPECT_EQ(FailureOf([&] { c.read(files, line); }), 62) << c.name << ", file open for writing";
    EXPECT_EQ(FailureOf([&] {
                Text other;
                // A new table has nothing open, so the number 2 that gave 62 above gives 52 here:
                // a number that is not open is told apart from one open the wrong way.
                SequentialFiles empty;
                c.read(empty, other);
              }),
              52)
        << c.name << ", no file open";
  }
}

TEST_F(SequentialFilesTest, RewindReadsAgainPastTheEndMark) {
  // The byte 0x1a ends the text although "B" follows it. The literal is split because B is a hex
  // digit and would otherwise be taken into the \x escape.
  WriteFile("mark.txt", "A\r\n\x1a" "B\r\n");
  files.OpenInput(Text("mark.txt"), 1);
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("A"));
  EXPECT_TRUE(files.AtEnd(1));
  EXPECT_EQ(FailureOf([&] { testing::ReadLineOf(files, 1); }), 62);
  // Rewind clears the end that was met but does not step over the mark: "A" can be read again, and
  // then the end is met at the same place.
  files.Rewind(1);
  EXPECT_FALSE(files.AtEnd(1));
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("A"));
  EXPECT_TRUE(files.AtEnd(1));
}

TEST_F(SequentialFilesTest, AFileWithNothingBeforeItsEndStaysAtItsEndAfterRewind) {
  // A mark as the very first byte leaves nothing to read, just as in a file of no bytes, so both
  // cases expect the same results.
  for (const char* bytes : {"", "\x1a" "A\r\n"}) {
    WriteFile("empty.txt", bytes);
    files.OpenInput(Text("empty.txt"), 1);
    EXPECT_TRUE(files.AtEnd(1)) << Escaped(bytes);
    files.Rewind(1);
    EXPECT_TRUE(files.AtEnd(1)) << Escaped(bytes);
    EXPECT_EQ(FailureOf([&] { testing::ReadLineOf(files, 1); }), 62) << Escaped(bytes);
    // The next pass opens number 1 again, which would raise 55 if it were still in use.
    files.Close(1);
  }
}

TEST_F(SequentialFilesTest, TheEndOnceMetHoldsUntilRewindEvenIfTheFileGrows) {
  // There is no line end after "A", so the read that returns it has already run into the end of
  // the file. That is the end which must hold after the file grows.
  WriteFile("grow.txt", "A");
  files.OpenInput(Text("grow.txt"), 1);
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("A"));
  WriteFile("grow.txt", "A\r\nB\r\n");
  EXPECT_TRUE(files.AtEnd(1));
  files.Rewind(1);
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("A"));
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("B"));
}

// A small file is read through a buffer the size of the file at its open:
// what it grows to before its first read, lines longer than that buffer and
// lines across its edges included, is read whole.
TEST_F(SequentialFilesTest, ASmallFileThatGrowsBeforeItIsReadIsReadWhole) {
  WriteFile("grow.txt", "A\r\n");
  files.OpenInput(Text("grow.txt"), 1);
  // At its open the file has 3 bytes, so this line of 20000 is far longer than a buffer of that
  // size, and the 2000 short lines after it fall across many buffer edges.
  const std::string longLine(20000, 'x');
  std::string grown = "A\r\n" + longLine + "\r\n";
  for (int i = 0; i < 2000; ++i) grown += "line " + std::to_string(i) + "\r\n";
  WriteFile("grow.txt", grown);
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("A"));
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text(longLine));
  // ASSERT stops at the first wrong line; once one line is split or lost, those after it would
  // fail as well.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(testing::ReadLineOf(files, 1), Text("line " + std::to_string(i))) << i;
  EXPECT_TRUE(files.AtEnd(1));
}

TEST_F(SequentialFilesTest, WriteIntegerWritesTheNumberForm) {
  struct FormCase {
    std::int16_t value;
    std::string bytes;
  };
  // A number that is not negative gets a space where the minus sign would be, and a space follows
  // the digits before the line end: 2 becomes " 2 " and -5 becomes "-5 ". The last two cases are
  // the ends of the 16-bit range.
  static const FormCase kCases[] = {
      {2, " 2 \r\n"}, {-5, "-5 \r\n"}, {0, " 0 \r\n"}, {-32768, "-32768 \r\n"}, {32767, " 32767 \r\n"},
  };
  for (const FormCase& c : kCases) {
    files.OpenOutput(Text("number.txt"), 1);
    files.WriteInteger(1, c.value);
    files.Close(1);
    EXPECT_EQ(ReadFile("number.txt"), c.bytes) << c.value;
    files.OpenInput(Text("number.txt"), 1);
    EXPECT_EQ(testing::ReadIntegerOf(files, 1), c.value);
    // Being at the end here shows that reading the number also took the space after it and the
    // line end, so no empty line is left over.
    EXPECT_TRUE(files.AtEnd(1)) << c.value;
    files.Close(1);
  }
}

TEST_F(SequentialFilesTest, TheDestructorWritesNothing) {
  WriteFile("kept.txt", "kept");
  {
    // The inner block makes the destructor run before the file is checked. Without a Close the
    // text is dropped, and the old contents outlast the opening for writing too.
    SequentialFiles local;
    local.OpenOutput(Text("kept.txt"), 1);
    local.WriteText(1, Text("lost"));
  }
  EXPECT_EQ(ReadFile("kept.txt"), "kept");
}

// --- Numbers, names and misuse ---------------------------------------------

TEST_F(SequentialFilesTest, FreeFileNumberGivesTheLowestFreeNumber) {
  EXPECT_EQ(files.FreeFileNumber(), 1);
  WriteFile("in.txt", "x");
  // The same file may be open for reading under several numbers at once.
  for (int number = 1; number <= 3; ++number) files.OpenInput(Text("in.txt"), number);
  EXPECT_EQ(files.FreeFileNumber(), 4);
  // Closing the middle one of 1, 2 and 3 leaves a gap, and the next free number is then 2, not 4.
  files.Close(2);
  EXPECT_FALSE(testing::NumberInUse(files, 2));
  EXPECT_EQ(files.FreeFileNumber(), 2);
  files.CloseAll();
  EXPECT_EQ(files.FreeFileNumber(), 1);
}

TEST_F(SequentialFilesTest, MisuseRaisesItsFailureAndChangesNothing) {
  WriteFile("in.txt", "x\r\n");
  files.OpenInput(Text("in.txt"), 1);
  files.OpenOutput(Text("out.txt"), 2);
  struct MisuseCase {
    const char* name;
    std::function<void(SequentialFiles&)> operation;
    int failure;
  };
  // No case may create this file. Its absence after the loop shows that an open refused for its
  // number or record length is refused before anything is made on disk.
  const Text fresh("fresh.txt");
  // The array is not static because some lambdas hold a reference to the local `fresh`, which
  // would dangle if the test were run a second time in the same process. The cases count on number
  // 1 being open for reading, 2 for writing, and 3 and 9 being free.
  const MisuseCase kCases[] = {
      {"OpenInput, empty name", [](SequentialFiles& f) { f.OpenInput(Text(), 3); }, 52},
      {"OpenOutput, empty name", [](SequentialFiles& f) { f.OpenOutput(Text(), 3); }, 52},
      {"number 0", [&](SequentialFiles& f) { f.OpenOutput(fresh, 0); }, 52},
      {"number 256", [&](SequentialFiles& f) { f.OpenOutput(fresh, 256); }, 52},
      {"negative number", [&](SequentialFiles& f) { f.OpenInput(Text("in.txt"), -1); }, 52},
      {"number in use, reading", [](SequentialFiles& f) { f.OpenInput(Text("in.txt"), 1); }, 55},
      {"number in use, writing", [&](SequentialFiles& f) { f.OpenOutput(fresh, 2); }, 55},
      {"record length 0", [&](SequentialFiles& f) { f.OpenOutput(fresh, 3, 0); }, 5},
      {"negative record length", [&](SequentialFiles& f) { f.OpenOutput(fresh, 3, -4); }, 5},
      {"record length beyond a Text", [&](SequentialFiles& f) { f.OpenOutput(fresh, 3, 32768); }, 5},
      {"ReadLine, writing", [](SequentialFiles& f) { testing::ReadLineOf(f, 2); }, 62},
      {"ReadInteger, writing", [](SequentialFiles& f) { testing::ReadIntegerOf(f, 2); }, 62},
      {"AtEnd, writing", [](SequentialFiles& f) { f.AtEnd(2); }, 54},
      {"Rewind, writing", [](SequentialFiles& f) { f.Rewind(2); }, 54},
      {"WriteText, reading", [](SequentialFiles& f) { f.WriteText(1, Text("y")); }, 54},
      {"WriteLine, reading", [](SequentialFiles& f) { f.WriteLine(1, Text("y")); }, 54},
      {"WriteInteger, reading", [](SequentialFiles& f) { f.WriteInteger(1, 1); }, 54},
      {"AtEnd, not open", [](SequentialFiles& f) { f.AtEnd(9); }, 52},
      {"AtEnd, number 0", [](SequentialFiles& f) { f.AtEnd(0); }, 52},
      {"ReadLine, not open", [](SequentialFiles& f) { testing::ReadLineOf(f, 9); }, 52},
      {"ReadInteger, number 300", [](SequentialFiles& f) { testing::ReadIntegerOf(f, 300); }, 52},
      {"Rewind, not open", [](SequentialFiles& f) { f.Rewind(9); }, 52},
      {"WriteText, not open", [](SequentialFiles& f) { f.WriteText(9, Text("y")); }, 52},
      {"WriteLine, not open", [](SequentialFiles& f) { f.WriteLine(9, Text("y")); }, 52},
      {"WriteInteger, not open", [](SequentialFiles& f) { f.WriteInteger(-1, 1); }, 52},
  };
  for (const MisuseCase& c : kCases) {
    EXPECT_EQ(FailureOf([&] { c.operation(files); }), c.failure) << c.name;
  }
  EXPECT_FALSE(testing::FileExists("fresh.txt"));
  // The refused opens on number 3 have not taken it.
  EXPECT_EQ(files.FreeFileNumber(), 3);
  // Closing what is not open does nothing.
  files.Close(9);
  files.Close(0);
  files.Close(1000);
  // The refused operations on number 1 did not move its reading position, and the bytes of out.txt
  // below show that none of them added to number 2.
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("x"));
  files.WriteText(2, Text("z"));
  files.CloseAll();
  EXPECT_EQ(ReadFile("out.txt"), "z");
}

TEST_F(SequentialFilesTest, EachOperationReportsItsOwnLocation) {
  // The file is empty, so ReadLine and ReadInteger on number 1 fail by meeting its end, with no
  // other preparation.
  WriteFile("in.txt", "");
  files.OpenInput(Text("in.txt"), 1);
  const std::function<void()> kOperations[] = {
      [&] { files.OpenInput(Text(), 5); },
      [&] { files.OpenOutput(Text(), 5); },
      [&] { files.AtEnd(9); },
      [&] { testing::ReadLineOf(files, 1); },
      [&] { testing::ReadIntegerOf(files, 1); },
      [&] { files.Rewind(9); },
      [&] { files.WriteText(9, Text()); },
      [&] { files.WriteLine(9, Text()); },
      [&] { files.WriteInteger(9, 0); },
      [&] {
        // /dev/full opens normally but refuses written bytes for lack of space. The failure has to
        // come from Close: if WriteText raised it, its offset would repeat that of the earlier
        // WriteText case and the count below would fall short.
        files.OpenOutput(Text("/dev/full"), 5);
        files.WriteText(5, Text("x"));
        files.Close(5);
      },
      [&] {
        // Number 5 can be opened again only because the failed Close in the case before gave it
        // up. CloseAll stands last, as the ReadLine and ReadInteger cases need number 1 open.
        files.OpenOutput(Text("/dev/full"), 5);
        files.WriteText(5, Text("x"));
        files.CloseAll();
      },
  };
  std::set<std::uint16_t> offsets;
  for (const std::function<void()>& operation : kOperations) {
    const std::optional<RunTimeError> error = Raised(operation);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Where().segment, 0x1100);
    offsets.insert(error->Where().offset);
  }
  // The set drops duplicates, so its size matches the number of operations only if no two of them
  // share an offset.
  EXPECT_EQ(offsets.size(), std::size(kOperations));
  // The location belongs to the operation, whatever the failure.
  const std::optional<RunTimeError> empty = Raised([&] { files.OpenInput(Text(), 6); });
  // The empty name and the missing file are different failures, 52 and 53, yet both must carry the
  // offset of OpenInput.
  const std::optional<RunTimeError> missing = Raised([&] { files.OpenInput(Text("missing"), 6); });
  ASSERT_TRUE(empty && missing);
  EXPECT_EQ(empty->Where().offset, missing->Where().offset);
}

// --- Refusals of the system ------------------------------------------------

TEST_F(SequentialFilesTest, MissingFilesAndDirectories) {
  WriteFile("plain.txt", "x");
  ASSERT_EQ(symlink("nowhere/file", "dangling"), 0);
  struct MissingCase {
    const char* name;
    bool output;
    int failure;
  };
  // A missing last part of a path gives 53 and a missing or unusable directory gives 76. The
  // dangling link gives both: reading finds no file, but writing would have to create "file" in
  // the directory "nowhere", which does not exist. In "plain.txt/x" a regular file stands where a
  // directory is needed.
  static const MissingCase kCases[] = {
      {"missing.txt", false, 53},
      {"dangling", false, 53},
      {"nodir/x.txt", false, 76},
      {"nodir/x.txt", true, 76},
      {"plain.txt/x", false, 76},
      {"plain.txt/x", true, 76},
      {"dangling", true, 76},
  };
  for (const MissingCase& c : kCases) {
    const int failure = FailureOf([&] {
      if (c.output) {
        files.OpenOutput(Text(c.name), 1);
      } else {
        files.OpenInput(Text(c.name), 1);
      }
    });
    EXPECT_EQ(failure, c.failure) << c.name << (c.output ? " for writing" : " for reading");
    EXPECT_FALSE(testing::NumberInUse(files, 1)) << c.name;
  }
  EXPECT_FALSE(testing::FileExists("missing.txt"));
}

TEST_F(SequentialFilesTest, ADirectoryIsNoFile) {
  ASSERT_EQ(mkdir("adir", 0755), 0);
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text("adir"), 1); }), 75);
  EXPECT_EQ(FailureOf([&] { files.OpenInput(Text("adir"), 1); }), 75);
  EXPECT_EQ(files.FreeFileNumber(), 1);
}

TEST_F(SequentialFilesTest, RefusedAccessForAnUnprivilegedUser) {
  // Permission bits do not hold root back, so the child must become another user, and only root
  // can do that.
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  // The other user must be able to pass through the scratch directory; otherwise the refusal could
  // come from the directory and not from the file's own mode.
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
  WriteFile("readonly.txt", "keep");
  ASSERT_EQ(chmod("readonly.txt", 0444), 0);
  WriteFile("secret.txt", "hidden");
  ASSERT_EQ(chmod("secret.txt", 0000), 0);
  const int writing = InChild(
      [] {
        SequentialFiles child;
        child.OpenOutput(Text("readonly.txt"), 1);
        // Reached only if the open went through, so a status of 0 would mean that access was
        // wrongly granted.
        return 0;
      },
      true);
  EXPECT_EQ(writing, 75);
  EXPECT_EQ(ReadFile("readonly.txt"), "keep");
  const int reading = InChild(
      [] {
        SequentialFiles child;
        child.OpenInput(Text("secret.txt"), 1);
        return 0;
      },
      true);
  EXPECT_EQ(reading, 75);
}

TEST_F(SequentialFilesTest, ARunningProgramCannotBeOpenedForWriting) {
  // The test runs a copy of its own because the system refuses to open a program file for writing
  // while it is being executed, and the real one must not be touched.
  std::filesystem::copy_file("/bin/sleep", "busy");
  ASSERT_EQ(chmod("busy", 0755), 0);
  char program[] = "./busy";
  // The time only has to outlast the open below; the child is killed straight afterwards.
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "./busy", nullptr, nullptr, argv, environ), 0);
  // The result is kept and checked after the kill and the wait, so the child is ended and reaped
  // whatever the open gave.
  const int failure = FailureOf([&] { files.OpenOutput(Text("busy"), 1); });
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(failure, 70);
}

TEST_F(SequentialFilesTest, AFailedClosingGivesUpThatFileOnlyAndCloseAllGoesOn) {
  files.OpenOutput(Text("/dev/full"), 1);
  files.WriteText(1, Text("x"));
  files.OpenOutput(Text("good.txt"), 2);
  files.WriteText(2, Text("hi"));
  // CloseAll raises the failure of number 1, whose byte /dev/full refuses, and gives that number
  // up. A second call therefore does not meet the same failure again and can finish good.txt.
  EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), 61);
  EXPECT_FALSE(testing::NumberInUse(files, 1));
  // The end hooks run CloseAll again after a failure.
  files.CloseAll();
  EXPECT_FALSE(testing::NumberInUse(files, 2));
  EXPECT_EQ(ReadFile("good.txt"), "hi");
}

// --- A discarded number ----------------------------------------------------

// The descriptors this process holds open now.
int OpenDescriptors() {
  int count = 0;
  // The iterator's own descriptor for the directory is counted too. It adds the same to each call,
  // so the counts are only good for comparing with one another.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST_F(SequentialFilesTest, ADiscardedNumberTakesEveryWriteAndKeepsNothing) {
  WriteFile("old.txt", "old\r\n");
  files.OpenGathered(Text("old.txt"), 1);
  // Taken after OpenGathered, so the count includes the descriptor of old.txt. That is why one
  // fewer is expected once everything is closed.
  const int descriptors = OpenDescriptors();
  files.OpenDiscarded(2);
  files.OpenDiscarded(3);
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a discarded number holds a descriptor";
  EXPECT_EQ(files.FreeFileNumber(), 4);
  for (int number : {2, 3}) {
    files.WriteText(number, Text("text"));
    files.WriteLine(number, Text(std::string(30000, 'x')));
    files.WriteInteger(number, -12);
  }
  files.WriteLine(1, Text("new"));
  // The gathered file is replaced as always; the discarded numbers are
  // passed by and stay open until they are closed.
  files.ReplaceGathered();
  EXPECT_EQ(ReadFile("old.txt"), "new\r\n");
  EXPECT_TRUE(testing::NumberInUse(files, 2));
  files.WriteText(2, Text("after the replacement"));
  files.Close(2);
  EXPECT_FALSE(testing::NumberInUse(files, 2));
  files.CloseAll();
  EXPECT_EQ(files.FreeFileNumber(), 1);
  EXPECT_EQ(OpenDescriptors(), descriptors - 1);
  // Nothing was made or written: the directory holds the one file.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(ReadFile("old.txt"), "new\r\n");
}

TEST_F(SequentialFilesTest, ADiscardedNumberIsMisusedAsAnyFileOpenForWriting) {
  files.OpenDiscarded(2);
  struct MisuseCase {
    const char* name;
    std::function<void(SequentialFiles&)> operation;
    int failure;
  };
  // The failure numbers are those of a real file open for writing. The input over it names
  // /dev/null, which can be opened, so the 55 is due to the number being in use and not to the
  // name.
  const MisuseCase kCases[] = {
      {"number 0", [](SequentialFiles& f) { f.OpenDiscarded(0); }, 52},
      {"number 256", [](SequentialFiles& f) { f.OpenDiscarded(256); }, 52},
      {"number in use", [](SequentialFiles& f) { f.OpenDiscarded(2); }, 55},
      {"an input over it", [](SequentialFiles& f) { f.OpenInput(Text("/dev/null"), 2); }, 55},
      {"ReadLine", [](SequentialFiles& f) { testing::ReadLineOf(f, 2); }, 62},
      {"ReadInteger", [](SequentialFiles& f) { testing::ReadIntegerOf(f, 2); }, 62},
      {"AtEnd", [](SequentialFiles& f) { f.AtEnd(2); }, 54},
      {"Rewind", [](SequentialFiles& f) { f.Rewind(2); }, 54},
  };
  for (const MisuseCase& c : kCases) {
    EXPECT_EQ(FailureOf([&] { c.operation(files); }), c.failure) << c.name;
  }
  // The refusals must leave number 2 open; a failure raised here would end the test.
  files.WriteText(2, Text("still taken"));
}

// A discarded number is no file to the same-file rule: it refuses no open,
// and the rule between the files that are open holds as before.
TEST_F(SequentialFilesTest, ADiscardedNumberLeavesTheSameFileRuleAlone) {
  files.OpenDiscarded(1);
  files.OpenDiscarded(2);
  files.OpenOutput(Text("out.txt"), 3);
  // This open must succeed with two discarded numbers in the table. It would be refused with 55 if
  // they counted as opens of /dev/null.
  files.OpenGathered(Text("/dev/null"), 4);
  // Number 5 is free, so this 55 comes from the file and not the number: out.txt is still open for
  // writing as 3. After the Close below, the same open goes through.
  EXPECT_EQ(FailureOf([&] { files.OpenInput(Text("out.txt"), 5); }), 55);
  EXPECT_EQ(FailureOf([&] { files.OpenGathered(Text("/dev/null"), 5); }), 55);
  files.Close(3);
  files.OpenInput(Text("out.txt"), 5);
  files.CloseAll();
}

TEST_F(SequentialFilesTest, NoHandleLeftIsTooManyFilesOrFileNotFound) {
#if defined(DICTUMIX_SANITIZED)
  GTEST_SKIP() << "the sanitizers' runtime misreports when no descriptor is left";
#endif
  // The file exists, so the 53 expected for reading at the end comes from the lack of descriptors
  // and not from a missing name.
  WriteFile("in.txt", "x");
  // The limit and the used-up descriptors stay in the child, so the test process keeps its own. A
  // result of 1 means the limit could not be set, 0 that the open succeeded, and another value is
  // the failure number.
  const auto exhausted = [](const std::function<void(SequentialFiles&)>& openIt) {
    return InChild([&openIt] {
      const rlimit limit{64, 64};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
      // The descriptors are deliberately kept open: the loop ends when the system has none left
      // below the limit of 64, and the child's exit releases them.
      while (::open("/dev/null", O_RDONLY) >= 0) {
      }
      SequentialFiles child;
      openIt(child);
      return 0;
    });
  };
  // The same shortage is reported differently by direction: 67 when opening for writing, 53 when
  // opening for reading.
  EXPECT_EQ(exhausted([](SequentialFiles& f) { f.OpenOutput(Text("out.txt"), 1); }), 67);
  EXPECT_EQ(exhausted([](SequentialFiles& f) { f.OpenInput(Text("in.txt"), 1); }), 53);
}

}  // namespace
}  // namespace dictumix
