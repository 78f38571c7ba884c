/*
 * Checks SequentialFiles against real files, FIFOs, devices and process limits: reading lines and
 * integers, writing over an old file, gathering bytes for a replacement, and the number, location
 * and diagnostic line of a failure. The tests mostly prepare bytes on disk, drive the fixture's
 * `files` by file number, and compare the bytes left behind. FailureOf reduces a raised
 * RunTimeError to its number, with 0 for no failure, while Raised keeps the whole error. Work that
 * needs another user or a lowered resource limit goes through InChild, so the test process keeps
 * its own rights and limits and learns the result from the child's exit status and files.
 */
#include "runtime/sequential_files.h"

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

#include "runtime/line_scanner.h"
#include "runtime/run_time_error.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

// POSIX leaves the declaration of this variable to the program. The test of a running program
// hands it to posix_spawn as the child's environment.
extern char** environ;

namespace dictumix {
namespace {

using testing::Escaped;
using testing::FailureOf;
using testing::FifoReader;
using testing::Raised;
using testing::ReadFile;
using testing::WriteFile;

// Runs `body` in a forked child and gives its exit status; a RunTimeError
// escaping the body exits with its failure number. With `unprivileged` the
// child first becomes the user and group 65534, whom permissions bind.
int InChild(const std::function<int()>& body, bool unprivileged = false) {
  // The child works on a copy of the memory, so nothing the body changes in captured variables
  // comes back. Results reach the parent through files and the exit status, which holds 8 bits: a
  // body must return 0 to 255.
  const pid_t child = fork();
  if (child == 0) {
    int status = 0;
    // Groups go first and the user last, because a process that has given up root may no longer
    // change its groups. Real, effective and saved ids are all set, so the child cannot take root
    // back.
    if (unprivileged && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                         setresuid(65534, 65534, 65534) != 0)) {
      // 250 here and 251 below lie above the failure numbers the tests expect, so a broken setup
      // is not taken for a RunTimeError.
      _exit(250);
    }
    // No exception may leave this block: it would unwind into the test runner inside the child,
    // which would then go on as a second copy of the test program.
    try {
      status = body();
    } catch (const RunTimeError& error) {
      status = error.Number();
    } catch (...) {
      status = 251;
    }
    // _exit runs no exit handlers, flushes no stdio buffers and unwinds no stack. Output the
    // parent had buffered is not printed twice, and the child's copy of the fixture is not
    // destroyed.
    _exit(status);
  }
  int status = 0;
  // -1 stands for a fork or wait that failed and for a child ended by a signal, such as SIGXFSZ
  // where it is not ignored. No test expects -1, so each of these shows up as a mismatch.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class SequentialFilesTest : public ::testing::Test {
 protected:
  // Declared before `files`, so it is built first and destroyed last: the open files are gone
  // before their directory object is. Each test gets a new pair.
  testing::ScratchDirectory scratch;
  SequentialFiles files;
};

// --- Reading lines ---------------------------------------------------------

TEST_F(SequentialFilesTest, ReadingIntoATextReplacesItsBytes) {
  WriteFile("lines.txt", "a much longer first line\r\nB\r\n");
  files.OpenInput(Text("lines.txt"), 1);
  // The Text starts shorter than the first line, and holds 24 bytes when the one-byte second line
  // arrives. Both growing and shrinking are covered, and no old byte may stay behind.
  Text line("old");
  files.ReadLine(1, line);
  EXPECT_EQ(line, Text("a much longer first line"));
  ASSERT_TRUE(files.TryReadLine(1, line));
  EXPECT_EQ(line, Text("B"));
  // At the end nothing is consumed and the Text keeps its bytes.
  EXPECT_FALSE(files.TryReadLine(1, line));
  EXPECT_EQ(line, Text("B"));
  // SkipLines gives the number of lines it passed, so at the end it answers 0 out of 5 without a
  // failure. ReadLine at the same place raises 62.
  EXPECT_EQ(files.SkipLines(1, 5), 0);
  EXPECT_EQ(FailureOf([&] { files.ReadLine(1, line); }), 62);
}

TEST_F(SequentialFilesTest, TheNewReadsRefuseWhatReadLineRefuses) {
  // This file stays open for writing through all three cases. A refusal must not close it, or the
  // next case would meet 52, not open, instead of 62.
  files.OpenOutput(Text("out.txt"), 2);
  struct MisuseCase {
    const char* name;
    std::function<void(SequentialFiles&, Text&)> read;
  };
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
                // File numbers belong to one SequentialFiles object: number 2 is open in `files`
                // but not in this one, so the same call gives 52.
                SequentialFiles empty;
                c.read(empty, other);
              }),
              52)
        << c.name << ", no file open";
  }
}

TEST_F(SequentialFilesTest, RewindReadsAgainPastTheEndMark) {
  // The literal is split after \x1a because B is a hexadecimal digit and would otherwise be taken
  // into the escape. The file holds A, CR, LF, byte 26, B, CR, LF.
  WriteFile("mark.txt", "A\r\n\x1a" "B\r\n");
  files.OpenInput(Text("mark.txt"), 1);
  EXPECT_EQ(files.ReadLine(1), Text("A"));
  // Bytes remain in the file, but byte 26 ends it for the reader, and the line B is not reached.
  // Rewinding clears the end, reads A again and then meets the same mark.
  EXPECT_TRUE(files.AtEnd(1));
  EXPECT_EQ(FailureOf([&] { files.ReadLine(1); }), 62);
  files.Rewind(1);
  EXPECT_FALSE(files.AtEnd(1));
  EXPECT_EQ(files.ReadLine(1), Text("A"));
  EXPECT_TRUE(files.AtEnd(1));
}

TEST_F(SequentialFilesTest, AFileWithNothingBeforeItsEndStaysAtItsEndAfterRewind) {
  // Two ways to be at the end at once: no bytes at all, and the end mark as the first byte.
  // Rewinding clears the end that was met, but looking again finds the same one.
  for (const char* bytes : {"", "\x1a" "A\r\n"}) {
    WriteFile("empty.txt", bytes);
    files.OpenInput(Text("empty.txt"), 1);
    EXPECT_TRUE(files.AtEnd(1)) << Escaped(bytes);
    files.Rewind(1);
    EXPECT_TRUE(files.AtEnd(1)) << Escaped(bytes);
    EXPECT_EQ(FailureOf([&] { files.ReadLine(1); }), 62) << Escaped(bytes);
    files.Close(1);
  }
}

TEST_F(SequentialFilesTest, TheEndOnceMetHoldsUntilRewindEvenIfTheFileGrows) {
  // Without a line ending, A can only be ended by the end of the file, so reading it already meets
  // that end, before the file grows.
  WriteFile("grow.txt", "A");
  files.OpenInput(Text("grow.txt"), 1);
  EXPECT_EQ(files.ReadLine(1), Text("A"));
  // The file now holds a second line, and asking it again would find more bytes. AtEnd must answer
  // from the end already met; only the rewind lets the new contents in, from the first line on.
  WriteFile("grow.txt", "A\r\nB\r\n");
  EXPECT_TRUE(files.AtEnd(1));
  files.Rewind(1);
  EXPECT_EQ(files.ReadLine(1), Text("A"));
  EXPECT_EQ(files.ReadLine(1), Text("B"));
}

// A small file is read through a buffer the size of the file at its open:
// what it grows to before its first read, lines longer than that buffer and
// lines across its edges included, is read whole.
TEST_F(SequentialFilesTest, ASmallFileThatGrowsBeforeItIsReadIsReadWhole) {
  // Three bytes at the open, so the read buffer starts tiny compared with the 20000-byte line that
  // follows.
  WriteFile("grow.txt", "A\r\n");
  files.OpenInput(Text("grow.txt"), 1);
  const std::string longLine(20000, 'x');
  std::string grown = "A\r\n" + longLine + "\r\n";
  for (int i = 0; i < 2000; ++i) grown += "line " + std::to_string(i) + "\r\n";
  WriteFile("grow.txt", grown);
  EXPECT_EQ(files.ReadLine(1), Text("A"));
  EXPECT_EQ(files.ReadLine(1), Text(longLine));
  // ASSERT stops at the first wrong line. One lost byte would otherwise be reported for the lines
  // after it too.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(files.ReadLine(1), Text("line " + std::to_string(i))) << i;
  EXPECT_TRUE(files.AtEnd(1));
}

// --- Reading numbers -------------------------------------------------------

struct IntegerCase {
  const char* name;
  // A std::string and not a C string, because some inputs hold NUL bytes.
  std::string bytes;
  std::vector<int> values;  // the numbers read in turn
  bool atEndAfter;          // AtEnd once they are read
};

TEST_F(SequentialFilesTest, ReadIntegerSplitsFieldsAndConvertsThem) {
  // The rows fix the rules for separators. In "5  ,6" the blanks and the comma make one separator,
  // giving 5 and 6 with no 0 between them. In "5 x" the byte after the blank belongs to the next
  // field and is put back, so AtEnd is false. An LF, a tab or a NUL inside a field is passed over,
  // so "1\n2" reads as 12. The last row holds exactly kLongestRawLine bytes: four fewer NULs, then
  // 1, 2, CR and LF.
  static const IntegerCase kCases[] = {
      {"program form", " 5 \r\n", {5}, true},
      {"negative", "-7", {-7}, true},
      {"half down to even", "2.5", {2}, true},
      {"half up to even", "3.5", {4}, true},
      {"first line empty", "\r\n", {0}, true},
      {"no digit", "abc", {0}, true},
      {"exponent", "1E3", {1000}, true},
      {"hexadecimal", "&HFF", {255}, true},
      {"octal", "&O17", {15}, true},
      {"type mark", "12%", {12}, true},
      {"lowest", "-32768", {-32768}, true},
      {"highest", " 32767 \r\n", {32767}, true},
      {"comma ends a field", "+12,5", {12, 5}, true},
      {"blanks then a comma", "5  ,6", {5, 6}, true},
      {"blank then CR LF", " 3 \r\n 4 \r\n", {3, 4}, true},
      {"blank then another field", "1 2", {1, 2}, true},
      {"blank, then a byte put back", "5 x", {5}, false},
      {"CR ends a field with its LF", "7\r\n8", {7, 8}, true},
      {"lone CR ends a field", "7\r8", {7, 8}, true},
      {"LF in a field passed over", "1\n2\r\n", {12}, true},
      {"CR after an LF skipped", "1\n\r2\r\n", {12}, true},
      {"NUL dropped", std::string("1\0" "2", 3), {12}, true},
      {"tab passed over", "1\t2", {12}, true},
      {"end mark ends the field", "42\x1a" "99", {42}, true},
      {"leading blanks", "    9\r\n", {9}, true},
      {"rest of the field ignored", "12abc,3", {12, 3}, true},
      {"NUL bytes up to the bound on a line's bytes", std::string(kLongestRawLine - 4, '\0') + "12\r\n", {12}, true},
  };
  for (const IntegerCase& c : kCases) {
    WriteFile("number.txt", c.bytes);
    files.OpenInput(Text("number.txt"), 1);
    std::vector<int> values;
    // Exactly as many numbers are read as the row expects. A field too many would not appear in
    // `values`; it would leave AtEnd false.
    for (std::size_t i = 0; i < c.values.size(); ++i) values.push_back(files.ReadInteger(1));
    EXPECT_EQ(values, c.values) << c.name;
    EXPECT_EQ(files.AtEnd(1), c.atEndAfter) << c.name;
    // Every row uses number 1 again, and opening a number still in use raises 55.
    files.Close(1);
  }
}

TEST_F(SequentialFilesTest, ReadIntegerFailures) {
  struct BadCase {
    const char* name;
    std::string bytes;
    int failure;
  };
  // 6 means the value does not fit 16 bits, 13 that the type mark does not fit the value, 62 that
  // the end came before any field, and 5 that the field ran past the bound on a line's bytes.
  // 32767.5 rounds to the even 32768 and so gives 6. Blanks up to the end give 62, whereas a bare
  // CR LF in the table above is an empty field worth 0. The NUL row is one byte longer than the
  // longest one accepted there.
  static const BadCase kCases[] = {
      {"beyond 16 bits", "40000", 6},
      {"half rounds beyond", "32767.5", 6},
      {"huge exponent", "1E400", 6},
      {"30000 digits", std::string(30000, '9'), 6},
      {"empty file", "", 62},
      {"blanks only", "   ", 62},
      {"blanks, then the end mark", "  \x1a" "5", 62},
      {"integer mark after a fraction", "1.5%", 13},
      {"integer mark beyond 16 bits", "40000%", 13},
      {"NUL bytes past the bound on a line's bytes", std::string(kLongestRawLine - 3, '\0') + "12\r\n", 5},
      {"blanks past the bound on a line's bytes", std::string(kLongestRawLine + 1, ' ') + "12", 5},
  };
  for (const BadCase& c : kCases) {
    WriteFile("number.txt", c.bytes);
    files.OpenInput(Text("number.txt"), 1);
    EXPECT_EQ(FailureOf([&] { files.ReadInteger(1); }), c.failure) << c.name;
    // Closing a number that is not open does nothing, so this needs no knowledge of whether the
    // failed read left the file open.
    files.Close(1);
  }
}

// --- Writing ---------------------------------------------------------------

TEST_F(SequentialFilesTest, WriteIntegerWritesTheNumberForm) {
  struct FormCase {
    std::int16_t value;
    std::string bytes;
  };
  // A number that is not negative has a blank where the minus would stand, and a blank follows the
  // digits in either case: 2 becomes " 2 " and -5 becomes "-5 ", each with CR LF. The last two
  // rows are the limits of the type.
  static const FormCase kCases[] = {
      {2, " 2 \r\n"}, {-5, "-5 \r\n"}, {0, " 0 \r\n"}, {-32768, "-32768 \r\n"}, {32767, " 32767 \r\n"},
  };
  for (const FormCase& c : kCases) {
    files.OpenOutput(Text("number.txt"), 1);
    files.WriteInteger(1, c.value);
    files.Close(1);
    EXPECT_EQ(ReadFile("number.txt"), c.bytes) << c.value;
    // Reading the file back shows that ReadInteger takes the trailing blank and the CR LF along
    // with the number; otherwise AtEnd would be false.
    files.OpenInput(Text("number.txt"), 1);
    EXPECT_EQ(files.ReadInteger(1), c.value);
    EXPECT_TRUE(files.AtEnd(1)) << c.value;
    files.Close(1);
  }
}

TEST_F(SequentialFilesTest, TheRecordLengthChangesNoByte) {
  const std::string longLine(117, 'w');
  const std::string expected = "\x1b[2J" + longLine + "\r\n\r\n" + "end\x1a";
  // The output is 129 bytes long. Length 1 forces a write-out at nearly every byte, 78 cuts the
  // 117-byte line in the middle, and 512 holds everything until the closing. The bytes must come
  // out the same, with no line break put in at the record length.
  for (const int recordLength : {1, 78, 512}) {
    files.OpenOutput(Text("display.txt"), 2, recordLength);
    files.WriteText(2, Text("\x1b[2J"));
    files.WriteLine(2, Text(longLine));
    files.WriteLine(2, Text());
    // An empty WriteText adds nothing, while the empty WriteLine before it adds a bare CR LF.
    files.WriteText(2, Text());
    files.WriteText(2, Text("end\x1a"));
    files.Close(2);
    EXPECT_EQ(ReadFile("display.txt"), expected) << "record length " << recordLength;
  }
}

TEST_F(SequentialFilesTest, AnExistingFileThatReceivesNothingEndsUpEmpty) {
  WriteFile("old.txt", "old contents\r\n");
  files.OpenOutput(Text("old.txt"), 1);
  // Opening alone cuts nothing. The old bytes go at Close, which cuts the file to the length
  // written, here 0.
  EXPECT_EQ(ReadFile("old.txt"), "old contents\r\n");
  files.Close(1);
  EXPECT_TRUE(testing::FileExists("old.txt"));
  EXPECT_EQ(ReadFile("old.txt"), "");
}

TEST_F(SequentialFilesTest, TheFileIsWrittenOverInPlaceAndCutAtClosing) {
  WriteFile("quote1.num", "0123456789ABCDEFGHIJ");
  struct stat before {};
  ASSERT_EQ(stat("quote1.num", &before), 0);
  // The record length is also the size of the write buffer: four bytes fill it, and the fifth
  // sends the first four out.
  files.OpenOutput(Text("quote1.num"), 1, 4);
  files.WriteText(1, Text("abcd"));
  // A full buffer waits for the next byte: a reader still sees the old file.
  EXPECT_EQ(ReadFile("quote1.num"), "0123456789ABCDEFGHIJ");
  files.WriteText(1, Text("e"));
  // The first write-out goes over the old bytes; the file is never shorter
  // than before, so a run killed here leaves a readable file.
  EXPECT_EQ(ReadFile("quote1.num"), "abcd456789ABCDEFGHIJ");
  // Closing writes the waiting e at offset 4 and then cuts the file from 20 bytes to 5.
  files.Close(1);
  EXPECT_EQ(ReadFile("quote1.num"), "abcde");
  struct stat after {};
  ASSERT_EQ(stat("quote1.num", &after), 0);
  // An unchanged inode shows that the old file itself was written, not a new one put under its
  // name.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(SequentialFilesTest, AFileEndsUpHoldingExactlyWhatWasWritten) {
  struct RewriteCase {
    const char* name;
    std::string old;
    std::string written;
  };
  static const RewriteCase kCases[] = {
      {"shorter than before", "0123456789\r\n", "ab"},
      {"longer than before", "ab", std::string(1500, 'x') + "\r\n"},
      {"same length", " 9 \r\n", " 8 \r\n"},
      {"new file", "", "fresh"},
  };
  // With length 3 the 1502-byte row needs hundreds of write-outs and passes the old end of the
  // file on the way; with 512 it needs only a few.
  for (const int recordLength : {3, 512}) {
    for (const RewriteCase& c : kCases) {
      std::filesystem::remove("target.txt");
      // An empty `old` stands for no file at all, not for an empty one. The remove above does not
      // mind a name that is missing.
      if (!c.old.empty()) WriteFile("target.txt", c.old);
      files.OpenOutput(Text("target.txt"), 3, recordLength);
      files.WriteText(3, Text(c.written));
      files.Close(3);
      EXPECT_EQ(ReadFile("target.txt"), c.written) << c.name << ", record length " << recordLength;
    }
  }
}

TEST_F(SequentialFilesTest, TheDestructorWritesNothing) {
  WriteFile("kept.txt", "kept");
  {
    // This object goes out of scope with neither Close nor CloseAll. "lost" is as long as "kept",
    // so it is the contents and not the size that would tell if the buffer had been written; a cut
    // would show as an empty file.
    SequentialFiles local;
    local.OpenOutput(Text("kept.txt"), 1);
    local.WriteText(1, Text("lost"));
  }
  EXPECT_EQ(ReadFile("kept.txt"), "kept");
}

TEST_F(SequentialFilesTest, AFifoDisplayFileGetsTheBytesWithoutACut) {
  ASSERT_EQ(mkfifo("display", 0600), 0);
  // The reader is started before the open, because opening a FIFO for writing needs someone at the
  // other end.
  FifoReader reader("display");
  // The error is caught and kept so that the reader is finished on either path, before any
  // expectation looks at the result.
  const std::optional<RunTimeError> error = Raised([&] {
    files.OpenOutput(Text("display"), 2, 78);
    // Each line is 81 bytes with its CR LF against a record length of 78, so the write-outs do not
    // fall on line ends. A FIFO has no length to cut, so Close must leave that step out.
    for (int i = 0; i < 5; ++i) files.WriteLine(2, Text(std::string(79, static_cast<char>('a' + i))));
    files.Close(2);
  });
  const std::string received = reader.Finish(error.has_value());
  EXPECT_FALSE(error.has_value()) << (error ? error->what() : "");
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += std::string(79, static_cast<char>('a' + i)) + "\r\n";
  EXPECT_EQ(received, expected);
}

TEST_F(SequentialFilesTest, AFifoWhoseReaderLeftFailsWithoutEndingTheProcess) {
  ASSERT_EQ(mkfifo("display", 0600), 0);
  // The open blocks until the writer comes. The thread then closes its end at once without
  // reading.
  std::thread reader([] {
    const int fd = open("display", O_RDONLY);
    if (fd >= 0) close(fd);
  });
  // The result is only kept here and checked after the join: an assertion returning earlier would
  // destroy a thread still joinable, which ends the process.
  const int opened = FailureOf([&] { files.OpenOutput(Text("display"), 2); });
  reader.join();
  ASSERT_EQ(opened, 0);
  // After the join the read end is certainly closed. The 17 bytes wait in the buffer, so the
  // broken pipe is met at Close, which raises 75 and still gives up the number.
  files.WriteText(2, Text("nobody reads this"));
  EXPECT_EQ(FailureOf([&] { files.Close(2); }), 75);
  EXPECT_FALSE(files.IsOpen(2));
  // SIGPIPE ends a process by default, so getting here shows that it was held off. The pending set
  // is looked at as well, since a signal merely blocked would strike as soon as it was let
  // through.
  sigset_t pending;
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_NE(sigismember(&pending, SIGPIPE), 1);
}

// --- Gathered files, replaced whole ----------------------------------------

// The names in the current directory that are temporary files of a
// replacement.
std::vector<std::string> TemporaryFiles(const std::string& directory = ".") {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // test for the prefix.
    if (name.rfind(".dictumix-", 0) == 0) found.push_back(name);
  }
  return found;
}

// Uses lstat, so a symbolic link gives its own inode and not its target's; 0 means there is no
// such name. The tests compare the value before and after to tell a file written in place from a
// new one put under the old name.
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(SequentialFilesTest, AGatheredFileChangesOnlyWhenReplaced) {
  WriteFile("old.ans", "old bulletin\r\n");
  files.OpenGathered(Text("old.ans"), 1);
  files.OpenGathered(Text("new.ans"), 2);
  // A name that does not exist is created at the opening, empty.
  EXPECT_TRUE(testing::FileExists("new.ans"));
  // Number 1 gathers 100 lines of 81 bytes, 8100 in all, and number 2 gathers 100 single bytes.
  // However much is gathered, nothing may reach the disk before the replacement.
  for (int i = 0; i < 100; ++i) {
    files.WriteLine(1, Text(std::string(79, 'a')));
    files.WriteText(2, Text("b"));
  }
  EXPECT_EQ(ReadFile("old.ans"), "old bulletin\r\n");
  EXPECT_EQ(ReadFile("new.ans"), "");
  const ino_t before = InodeOf("old.ans");
  // Takes no file number: one call replaces both gathered files, while they stay open until
  // CloseAll.
  files.ReplaceGathered();
  EXPECT_EQ(ReadFile("old.ans").size(), 8100u);
  EXPECT_EQ(ReadFile("new.ans"), std::string(100, 'b'));
  EXPECT_NE(InodeOf("old.ans"), before) << "replaced by a new file, not written over";
  // Closing after the replacement writes nothing more.
  files.CloseAll();
  EXPECT_EQ(ReadFile("new.ans"), std::string(100, 'b'));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(SequentialFilesTest, AGatheredFileClosedUnreplacedKeepsItsOldContents) {
  WriteFile("kept.ans", "old bulletin\r\n");
  files.OpenGathered(Text("kept.ans"), 1);
  files.OpenGathered(Text("fresh.ans"), 2);
  files.WriteText(1, Text("half a bulletin"));
  files.WriteText(2, Text("half a bulletin"));
  // Without ReplaceGathered before it, closing drops what was gathered. The old file keeps its
  // bytes, and the file created at the opening stays, empty.
  files.CloseAll();
  EXPECT_EQ(ReadFile("kept.ans"), "old bulletin\r\n");
  EXPECT_TRUE(testing::FileExists("fresh.ans"));
  EXPECT_EQ(ReadFile("fresh.ans"), "");
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(SequentialFilesTest, AReplacementKeepsModeOwnerAndLinks) {
  WriteFile("target.ans", "old");
  ASSERT_EQ(symlink("target.ans", "link.ans"), 0);
  WriteFile("private.ans", "old");
  ASSERT_EQ(chmod("private.ans", 0640), 0);
  WriteFile("theirs.ans", "old");
  // Giving a file to another user needs root's rights on Linux, as does the change of user in
  // InChild, so these tests expect to run as root.
  ASSERT_EQ(chown("theirs.ans", 65534, 65534), 0);
  ASSERT_EQ(chmod("theirs.ans", 0604), 0);
  WriteFile("hard.ans", "old old old");
  ASSERT_EQ(link("hard.ans", "other-name.ans"), 0);
  const char* const names[] = {"link.ans", "private.ans", "theirs.ans", "hard.ans"};
  for (int i = 0; i < 4; ++i) {
    // File numbers start at 1, hence i + 1. All four files are open together, so the single
    // ReplaceGathered below has to treat a link, a private mode, another owner and a second name
    // each in its own way.
    files.OpenGathered(Text(names[i]), i + 1);
    files.WriteText(i + 1, Text(std::string("new ") + names[i]));
  }
  const ino_t hardBefore = InodeOf("hard.ans");
  files.ReplaceGathered();
  files.CloseAll();
  struct stat info {};
  // A symbolic link stays one; its target holds the new bytes.
  ASSERT_EQ(lstat("link.ans", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile("target.ans"), "new link.ans");
  ASSERT_EQ(stat("private.ans", &info), 0);
  // The mask drops the file type and keeps the permissions with the set-id and sticky bits, so an
  // extra bit would show as well.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile("private.ans"), "new private.ans");
  ASSERT_EQ(stat("theirs.ans", &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  // A file with another name is written over in place, so both names
  // still show one file, cut to the new bytes.
  EXPECT_EQ(InodeOf("hard.ans"), hardBefore);
  EXPECT_EQ(ReadFile("other-name.ans"), "new hard.ans");
  EXPECT_TRUE(TemporaryFiles().empty());
}

// Where no new file may be made in the directory, the file is written over
// in place; the user 65534 may write the file but not the directory.
TEST_F(SequentialFilesTest, AReplacementInADirectoryWithoutRoomIsMadeInPlace) {
  // User 65534 needs search permission on the scratch directory to reach anything in it. The
  // directory "closed" also has mode 0755, which lets that user in but not create a name there.
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir("closed", 0755), 0);
  // Fifty old bytes against twelve new ones: the writing in place must also cut the file, or 38
  // bytes of o would follow the bulletin.
  WriteFile("closed/open.ans", std::string(50, 'o'));
  ASSERT_EQ(chmod("closed/open.ans", 0666), 0);
  const ino_t before = InodeOf("closed/open.ans");
  const int status = InChild(
      [] {
        SequentialFiles child;
        // Opened after the change of user, because permissions are checked at the open; a file
        // opened earlier by root would stay writable.
        child.OpenGathered(Text("closed/open.ans"), 1);
        child.WriteText(1, Text("new bulletin"));
        child.ReplaceGathered();
        child.CloseAll();
        return 0;
      },
      /*unprivileged=*/true);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile("closed/open.ans"), "new bulletin");
  EXPECT_EQ(InodeOf("closed/open.ans"), before);
  EXPECT_TRUE(TemporaryFiles("closed").empty());
}

// The largest file is replaced first: a size limit that the bulletin meets
// stops the replacing before any file has changed, and leaves no temporary
// file.
TEST_F(SequentialFilesTest, AReplacementThatFailsLeavesEveryFileAsItWas) {
  WriteFile("small.asc", "old small");
  WriteFile("large.ans", "old large");
  const int status = InChild([] {
    // By default SIGXFSZ ends a process that writes past its size limit. Ignored, it lets the
    // write fail with an error instead, which is what comes out as 61.
    signal(SIGXFSZ, SIG_IGN);
    // With a limit of 100 bytes the 50-byte file would fit and the 200-byte one does not. The
    // small file is opened first, so replacing in the order of opening would change it before the
    // failure; taking the largest first fails while both are still old.
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    SequentialFiles child;
    child.OpenGathered(Text("small.asc"), 1);
    child.OpenGathered(Text("large.ans"), 2);
    child.WriteText(1, Text(std::string(50, 's')));
    child.WriteText(2, Text(std::string(200, 'l')));
    try {
      child.ReplaceGathered();
    } catch (const RunTimeError& error) {
      // The statuses 1 and 2 tell a limit that could not be set and a file still open after its
      // failure from the expected 61.
      if (child.IsOpen(2)) return 2;
      child.CloseAll();
      return error.Number();
    }
    return 0;
  });
  EXPECT_EQ(status, 61);
  EXPECT_EQ(ReadFile("small.asc"), "old small");
  EXPECT_EQ(ReadFile("large.ans"), "old large");
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(SequentialFilesTest, AGatheredFifoGetsItsBytesAtTheReplacement) {
  ASSERT_EQ(mkfifo("display", 0600), 0);
  FifoReader reader("display");
  const std::optional<RunTimeError> error = Raised([&] {
    files.OpenGathered(Text("display"), 2);
    files.WriteText(2, Text("the whole bulletin"));
    // The bytes must go through the FIFO itself. A new file put under its name would leave the
    // waiting reader with nothing.
    files.ReplaceGathered();
    files.Close(2);
  });
  const std::string received = reader.Finish(error.has_value());
  EXPECT_FALSE(error.has_value()) << (error ? error->what() : "");
  EXPECT_EQ(received, "the whole bulletin");
}

// --- FIFOs and endless devices ---------------------------------------------

// A FIFO with nobody at its other end fails at its open, after a short
// wait, whichever way it is opened.
TEST_F(SequentialFilesTest, AFifoWithoutAPeerFailsAtItsOpen) {
  ASSERT_EQ(mkfifo("lonely", 0600), 0);
  struct OpenCase {
    const char* name;
    std::function<void(SequentialFiles&)> open;
  };
  const OpenCase kCases[] = {
      {"reading", [](SequentialFiles& f) { f.OpenInput(Text("lonely"), 1); }},
      {"writing", [](SequentialFiles& f) { f.OpenOutput(Text("lonely"), 1); }},
      {"gathering", [](SequentialFiles& f) { f.OpenGathered(Text("lonely"), 1); }},
  };
  for (const OpenCase& c : kCases) {
    // The steady clock is not moved when the system time is set. An ordinary blocking open would
    // wait for ever here, so the bound of 3 seconds also shows that the wait is limited.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf([&] { c.open(files); }), 24) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
    EXPECT_FALSE(files.IsOpen(1)) << c.name;
  }
}

TEST_F(SequentialFilesTest, AFifoWithAWriterIsReadToItsEnd) {
  ASSERT_EQ(mkfifo("feed", 0600), 0);
  // The thread's open blocks until OpenInput takes the reading end, so the two opens have to run
  // at the same time.
  std::thread writer([] {
    const int fd = open("feed", O_WRONLY);
    if (fd < 0) return;
    const std::string lines = "first\r\nsecond\r\n";
    if (write(fd, lines.data(), lines.size()) < 0) {
    }
    close(fd);
  });
  const std::optional<RunTimeError> error = Raised([&] { files.OpenInput(Text("feed"), 1); });
  if (error) {
    // Let a writer still waiting for a reader go.
    const int fd = open("feed", O_RDONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  // The 15 bytes fit in the pipe, so the writer ends without anyone reading. Once it has closed
  // its end, the reads below meet the end of the file instead of waiting for more.
  writer.join();
  ASSERT_FALSE(error.has_value()) << error->what();
  EXPECT_EQ(files.ReadLine(1), Text("first"));
  EXPECT_EQ(files.ReadLine(1), Text("second"));
  EXPECT_TRUE(files.AtEnd(1));
}

// A number field without an end in sight fails as a line too long does,
// instead of being read for ever.
TEST_F(SequentialFilesTest, ANumberWithoutAnEndFails) {
  WriteFile("nul.num", std::string(kLongestRawLine + 1, '\0'));
  WriteFile("blanks.num", "1" + std::string(kLongestRawLine + 1, ' ') + "\r\n");
  WriteFile("long.num", std::string(100000, '\0') + "7\r\n");
  // The device never ends, so without a bound this read would not return. In nul.num the dropped
  // NULs still count towards the bound, and in blanks.num the blanks after a complete number do.
  // In long.num 100000 NULs stay below it, and the 7 behind them is read, hence 0 for no failure.
  const struct {
    const char* name;
    int failure;
  } kCases[] = {{"/dev/zero", 5}, {"nul.num", 5}, {"blanks.num", 5}, {"long.num", 0}};
  for (const auto& c : kCases) {
    files.OpenInput(Text(c.name), 1);
    EXPECT_EQ(FailureOf([&] { files.ReadInteger(1); }), c.failure) << c.name;
    files.Close(1);
  }
}

// --- Numbers, names and misuse ---------------------------------------------

TEST_F(SequentialFilesTest, FreeFileNumberGivesTheLowestFreeNumber) {
  EXPECT_EQ(files.FreeFileNumber(), 1);
  WriteFile("in.txt", "x");
  // One file may be open for reading under several numbers at once. Closing number 2 then leaves 1
  // and 3 in use, so the lowest free number is 2 and not 4.
  for (int number = 1; number <= 3; ++number) files.OpenInput(Text("in.txt"), number);
  EXPECT_EQ(files.FreeFileNumber(), 4);
  files.Close(2);
  EXPECT_FALSE(files.IsOpen(2));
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
  // No case may create this file: the number and the record length have to be checked before
  // anything is made on disk.
  const Text fresh("fresh.txt");
  // 52 is for an empty name, a number out of range or a number not open, 55 for a number already
  // in use, and 5 for a record length below 1 or above 32767. Reading from a file open for writing
  // gives 62, as at an end, but the other operations of the wrong direction give 54.
  const MisuseCase kCases[] = {
      {"OpenInput, empty name", [](SequentialFiles& f) { f.OpenInput(Text(), 3); }, 52},
      {"OpenOutput, empty name", [](SequentialFiles& f) { f.OpenOutput(Text(), 3); }, 52},
      {"number 0", [&](SequentialFiles& f) { f.OpenOutput(fresh, 0); }, 52},
      {"number 256", [&](SequentialFiles& f) { f.OpenOutput(fresh, 256); }, 52},
      {"negative number", [&](SequentialFiles& f) { f.OpenInput(Text("in.txt"), -1); }, 52},
      {"number in use, reading", [](SequentialFiles& f) { f.OpenInput(Text("in.txt"), 1); }, 55},
      {"number in use, writing", [&](SequentialFiles& f) { f.OpenOutput(fresh, 2); }, 55},
      {"record length 0", [&](SequentialFiles& f) { f.OpenOutput(fresh, 3, 0); }, 5},
      {"negative record length", [](SequentialFiles& f) { f.OpenInput(Text("in.txt"), 3, -4); }, 5},
      {"record length beyond a Text", [&](SequentialFiles& f) { f.OpenOutput(fresh, 3, 32768); }, 5},
      {"ReadLine, writing", [](SequentialFiles& f) { f.ReadLine(2); }, 62},
      {"ReadInteger, writing", [](SequentialFiles& f) { f.ReadInteger(2); }, 62},
      {"AtEnd, writing", [](SequentialFiles& f) { f.AtEnd(2); }, 54},
      {"Rewind, writing", [](SequentialFiles& f) { f.Rewind(2); }, 54},
      {"WriteText, reading", [](SequentialFiles& f) { f.WriteText(1, Text("y")); }, 54},
      {"WriteLine, reading", [](SequentialFiles& f) { f.WriteLine(1, Text("y")); }, 54},
      {"WriteInteger, reading", [](SequentialFiles& f) { f.WriteInteger(1, 1); }, 54},
      {"AtEnd, not open", [](SequentialFiles& f) { f.AtEnd(9); }, 52},
      {"AtEnd, number 0", [](SequentialFiles& f) { f.AtEnd(0); }, 52},
      {"ReadLine, not open", [](SequentialFiles& f) { f.ReadLine(9); }, 52},
      {"ReadInteger, number 300", [](SequentialFiles& f) { f.ReadInteger(300); }, 52},
      {"Rewind, not open", [](SequentialFiles& f) { f.Rewind(9); }, 52},
      {"WriteText, not open", [](SequentialFiles& f) { f.WriteText(9, Text("y")); }, 52},
      {"WriteLine, not open", [](SequentialFiles& f) { f.WriteLine(9, Text("y")); }, 52},
      {"WriteInteger, not open", [](SequentialFiles& f) { f.WriteInteger(-1, 1); }, 52},
  };
  for (const MisuseCase& c : kCases) {
    EXPECT_EQ(FailureOf([&] { c.operation(files); }), c.failure) << c.name;
  }
  EXPECT_FALSE(testing::FileExists("fresh.txt"));
  // Files 1 and 2 are still open, and number 3 was not kept by the opens that failed on it.
  EXPECT_EQ(files.FreeFileNumber(), 3);
  // Closing what is not open does nothing.
  files.Close(9);
  // Close accepts even numbers outside the valid range without a failure, unlike the other
  // operations, which raise 52 for them.
  files.Close(0);
  files.Close(1000);
  // The line is still unread and the output ends up as z alone, so no refused call consumed or
  // wrote a byte.
  EXPECT_EQ(files.ReadLine(1), Text("x"));
  files.WriteText(2, Text("z"));
  files.CloseAll();
  EXPECT_EQ(ReadFile("out.txt"), "z");
}

TEST_F(SequentialFilesTest, EachOperationReportsItsOwnLocation) {
  WriteFile("in.txt", "");
  files.OpenInput(Text("in.txt"), 1);
  // One failing call for each of eleven operations. The reads fail because in.txt is empty. In the
  // last two, the single byte waits in the buffer, so the full device is met by Close and by
  // CloseAll and not by WriteText. Both use number 5: had the failed Close kept it, the next
  // OpenOutput would raise 55 from its own location instead.
  const std::function<void()> kOperations[] = {
      [&] { files.OpenInput(Text(), 5); },
      [&] { files.OpenOutput(Text(), 5); },
      [&] { files.AtEnd(9); },
      [&] { files.ReadLine(1); },
      [&] { files.ReadInteger(1); },
      [&] { files.Rewind(9); },
      [&] { files.WriteText(9, Text()); },
      [&] { files.WriteLine(9, Text()); },
      [&] { files.WriteInteger(9, 0); },
      [&] {
        files.OpenOutput(Text("/dev/full"), 5);
        files.WriteText(5, Text("x"));
        files.Close(5);
      },
      [&] {
        files.OpenOutput(Text("/dev/full"), 5);
        files.WriteText(5, Text("x"));
        files.CloseAll();
      },
  };
  // A set drops duplicates, so its size equals the number of operations only if no two of them
  // share an offset.
  std::set<std::uint16_t> offsets;
  for (const std::function<void()>& operation : kOperations) {
    const std::optional<RunTimeError> error = Raised(operation);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Where().segment, 0x1100);
    offsets.insert(error->Where().offset);
  }
  EXPECT_EQ(offsets.size(), std::size(kOperations));
  // The location belongs to the operation, whatever the failure.
  const std::optional<RunTimeError> empty = Raised([&] { files.OpenInput(Text(), 6); });
  const std::optional<RunTimeError> missing = Raised([&] { files.OpenInput(Text("missing"), 6); });
  ASSERT_TRUE(empty && missing);
  EXPECT_EQ(empty->Where().offset, missing->Where().offset);
}

// --- Refusals of the system ------------------------------------------------

TEST_F(SequentialFilesTest, MissingFilesAndDirectories) {
  WriteFile("plain.txt", "x");
  // The link's target lies in a directory that does not exist. Reading through it finds no file,
  // 53; writing would have to create the file there, 76.
  ASSERT_EQ(symlink("nowhere/file", "dangling"), 0);
  struct MissingCase {
    const char* name;
    bool output;
    int failure;
  };
  // A file missing from a directory that exists gives 53. A missing directory on the way gives 76,
  // and so does an ordinary file used as one, as in plain.txt/x.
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
    EXPECT_FALSE(files.IsOpen(1)) << c.name;
  }
  EXPECT_FALSE(testing::FileExists("missing.txt"));
}

TEST_F(SequentialFilesTest, ADirectoryIsNoFile) {
  ASSERT_EQ(mkdir("adir", 0755), 0);
  // Both ways must be refused already at the open. Linux itself lets a directory be opened
  // read-only, so the refusal for reading cannot come from that call alone.
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text("adir"), 1); }), 75);
  EXPECT_EQ(FailureOf([&] { files.OpenInput(Text("adir"), 1); }), 75);
  EXPECT_EQ(files.FreeFileNumber(), 1);
}

TEST_F(SequentialFilesTest, RefusedAccessForAnUnprivilegedUser) {
  // Lets user 65534 into the directory, so that the mode of the file itself is what refuses the
  // open. Root would pass both modes set below, which is why the opens run in an unprivileged
  // child.
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
  WriteFile("readonly.txt", "keep");
  ASSERT_EQ(chmod("readonly.txt", 0444), 0);
  WriteFile("secret.txt", "hidden");
  ASSERT_EQ(chmod("secret.txt", 0000), 0);
  const int writing = InChild(
      [] {
        SequentialFiles child;
        child.OpenOutput(Text("readonly.txt"), 1);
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
  // Linux refuses to open a program for writing while it runs. A private copy is used so that the
  // system's own file is not the one tried.
  std::filesystem::copy_file("/bin/sleep", "busy");
  ASSERT_EQ(chmod("busy", 0755), 0);
  char program[] = "./busy";
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "./busy", nullptr, nullptr, argv, environ), 0);
  // The number is kept and checked only after the child has been killed and waited for, so no
  // outcome leaves the program running or unreaped.
  const int failure = FailureOf([&] { files.OpenOutput(Text("busy"), 1); });
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(failure, 70);
}

TEST_F(SequentialFilesTest, AFullDeviceIsDiskFullAndTheFileIsGivenUp) {
  // Writes to /dev/full fail for want of space. With a record length of 4, "abcd" only fills the
  // buffer and the fifth byte causes the write-out, so the failure comes from WriteText and not
  // from the closing.
  files.OpenOutput(Text("/dev/full"), 1, 4);
  files.WriteText(1, Text("abcd"));
  const std::optional<RunTimeError> error = Raised([&] { files.WriteText(1, Text("e")); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Number(), 61);
  EXPECT_FALSE(files.IsOpen(1));
  // Closing at the end of the run finds nothing more to fail on.
  files.CloseAll();
}

TEST_F(SequentialFilesTest, AFailedClosingGivesUpThatFileOnlyAndCloseAllGoesOn) {
  files.OpenOutput(Text("/dev/full"), 1);
  files.WriteText(1, Text("x"));
  files.OpenOutput(Text("good.txt"), 2);
  files.WriteText(2, Text("hi"));
  // File 1 fails and is given up. Nothing is expected of file 2 yet; the second CloseAll must find
  // file 1 gone, raise nothing and leave file 2 closed with its bytes written.
  EXPECT_EQ(FailureOf([&] { files.CloseAll(); }), 61);
  EXPECT_FALSE(files.IsOpen(1));
  // The end hooks run CloseAll again after a failure.
  files.CloseAll();
  EXPECT_FALSE(files.IsOpen(2));
  EXPECT_EQ(ReadFile("good.txt"), "hi");
}

TEST_F(SequentialFilesTest, AFileSizeLimitIsDiskFullAndLeavesWhatWasTaken) {
  const std::string bytes(300, 'b');
  const int status = InChild([&bytes] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    SequentialFiles child;
    // The first write-out of 64 bytes fits. The second crosses the limit, so the system takes 36
    // bytes of it, making 100, and refuses the rest.
    child.OpenOutput(Text("big.txt"), 1, 64);
    try {
      child.WriteText(1, Text(bytes));
      child.Close(1);
    } catch (const RunTimeError& error) {
      return child.IsOpen(1) ? 2 : error.Number();
    }
    return 0;
  });
  EXPECT_EQ(status, 61);
  EXPECT_EQ(ReadFile("big.txt"), std::string(100, 'b'));
}

// A write-out refused by a file-size limit gives the file up without a
// cut: a limit of 0 refuses the first byte and leaves the old file whole (a
// counter file keeps its number); a limit met in the middle leaves what was
// taken over the old bytes, and no byte of the old file is taken away.
TEST_F(SequentialFilesTest, AWriteOutRefusedByASizeLimitCutsNothing) {
  struct LimitCase {
    const char* name;
    rlim_t limit;
    std::string left;
  };
  // Both results are 1000 bytes long, the old length, because a failed write-out must not be
  // followed by the cut. With limit 100 the new bytes stand over the first 100 old ones and 900
  // old ones remain.
  const LimitCase kCases[] = {
      {"limit 0", 0, std::string(1000, 'o')},
      {"limit in the middle", 100, std::string(100, 'n') + std::string(900, 'o')},
  };
  for (const LimitCase& c : kCases) {
    // The limit is set in the child and binds only it, so the parent can write the full 1000 bytes
    // again for the next case.
    WriteFile("display.txt", std::string(1000, 'o'));
    const int status = InChild([&c] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
      SequentialFiles child;
      child.OpenOutput(Text("display.txt"), 1, 64);
      try {
        child.WriteText(1, Text(std::string(300, 'n')));
        child.Close(1);
      } catch (const RunTimeError& error) {
        return child.IsOpen(1) ? 2 : error.Number();
      }
      return 0;
    });
    EXPECT_EQ(status, 61) << c.name;
    EXPECT_EQ(ReadFile("display.txt"), c.left) << c.name;
  }
}

TEST_F(SequentialFilesTest, NoHandleLeftIsTooManyFilesOrFileNotFound) {
#if defined(DICTUMIX_SANITIZED)
  GTEST_SKIP() << "the sanitizers' runtime misreports when no descriptor is left";
#endif
  WriteFile("in.txt", "x");
  const auto exhausted = [](const std::function<void(SequentialFiles&)>& openIt) {
    return InChild([&openIt] {
      // A low limit keeps the loop below short. It ends when open fails, and its descriptors are
      // left open on purpose; they go when the child exits.
      const rlimit limit{64, 64};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
      while (::open("/dev/null", O_RDONLY) >= 0) {
      }
      SequentialFiles child;
      openIt(child);
      return 0;
    });
  };
  EXPECT_EQ(exhausted([](SequentialFiles& f) { f.OpenOutput(Text("out.txt"), 1); }), 67);
  // in.txt exists, so this 53 comes from the lack of a descriptor. The same lack gives 67 when the
  // file is opened for writing.
  EXPECT_EQ(exhausted([](SequentialFiles& f) { f.OpenInput(Text("in.txt"), 1); }), 53);
}

// --- Diagnostics -------------------------------------------------------------

// The diagnostic line of the failure `operation` raises; "" when none.
std::string DiagnosticLineOf(const std::function<void()>& operation) {
  // No expected line in the table below is empty, so an operation that raises nothing shows up as
  // a mismatch.
  const std::optional<RunTimeError> error = Raised(operation);
  return error ? DiagnosticLine(DiagnosticOf(*error)) : std::string();
}

// Every failure on a file names it by the name it was opened under and says
// what it is to the run; a line at fault is named too.
TEST_F(SequentialFilesTest, EveryFailureOnAFileNamesItAndItsRole) {
  const FileRole quotes{.description = "the quote file"};
  const FileRole display{.description = "the ANSI file"};
  const FileRole named{.description = "the plain file",
                       .emptyName = Diagnostic{"c.cfg", 4, "the line is empty; it should name the plain file", ""}};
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
    const char* line;
  };
  const DiagnosticCase kCases[] = {
      {"missing file", [&] { files.OpenInput(Text("gone.txt"), 1, 512, quotes); },
       "dictumix: gone.txt: No such file or directory (the quote file)\n"},
      {"a blank ends the name", [&] { files.OpenInput(Text("two.txt "), 1, 512, quotes); },
       "dictumix: two.txt : No such file or directory (the quote file; the name ends in a blank)\n"},
      {"a blank begins the name", [&] { files.OpenInput(Text(" two.txt"), 1, 512, quotes); },
       "dictumix:  two.txt: No such file or directory (the quote file; the name begins with a blank)\n"},
      {"missing directory for writing", [&] { files.OpenOutput(Text("no/b.ans"), 1, 78, display); },
       "dictumix: no/b.ans: No such file or directory (the ANSI file)\n"},
      {"a directory", [&] { files.OpenInput(Text("folder"), 1, 512, quotes); },
       "dictumix: folder: Is a directory (the quote file)\n"},
      {"a directory for writing", [&] { files.OpenOutput(Text("folder"), 1, 78, display); },
       "dictumix: folder: Is a directory (the ANSI file)\n"},
      {"forbidden character", [&] { files.OpenInput(Text("a|b"), 1, 512, quotes); },
       "dictumix: a|b: the name holds the character |, which no file name may hold (the quote file)\n"},
      {"control byte", [&] { files.OpenInput(Text("a\nb"), 1, 512, quotes); },
       "dictumix: a\\nb: the name holds the control byte 10 (LF), which no file name may hold (the quote file)\n"},
      {"misplaced colon", [&] { files.OpenInput(Text("ab:c"), 1, 512, quotes); },
       "dictumix: ab:c: the name holds a colon not right after a drive letter at its start, which no file name "
       "may hold (the quote file)\n"},
      {"empty name, the role's diagnostic", [&] { files.OpenOutput(Text(""), 1, 78, named); },
       "dictumix: c.cfg:4: the line is empty; it should name the plain file\n"},
      {"empty name, no role", [&] { files.OpenOutput(Text(""), 1); }, "dictumix: file name: the name is empty\n"},
      {"the same file twice",
       [&] {
         // Opening for writing a file that is already open is refused, and the message uses both
         // roles: the new one first, then the one it is open under.
         files.OpenInput(Text("two.txt"), 1, 512, quotes);
         files.OpenOutput(Text("two.txt"), 2, 78, display);
       },
       "dictumix: two.txt: the ANSI file is already open as the quote file\n"},
      {"the same missing file twice",
       [&] {
         // The first open creates the file, and the second names it by another spelling. The two
         // must be recognised as one file, which comparing the names would not show.
         files.OpenOutput(Text("new.ans"), 1, 78, display);
         files.OpenOutput(Text("./new.ans"), 2, 78, named);
       },
       "dictumix: ./new.ans: the plain file is already open as the ANSI file\n"},
      {"no line in the file",
       [&] {
         files.OpenInput(Text("empty.txt"), 1, 512, quotes);
         files.ReadLine(1);
       },
       "dictumix: empty.txt: the file holds no line: it is empty, or begins with the end mark 26 (the quote "
       "file)\n"},
      {"no line left",
       [&] {
         // The third read fails. The message gives both the line asked for and the count of lines
         // the file turned out to hold.
         files.OpenInput(Text("two.txt"), 1, 512, quotes);
         files.ReadLine(1);
         files.ReadLine(1);
         files.ReadLine(1);
       },
       "dictumix: two.txt: there is no line 3 to read; the file holds 2 lines (the quote file)\n"},
      {"a line too long, read",
       [&] {
         files.OpenInput(Text("long.txt"), 1, 512, quotes);
         files.ReadLine(1);
         files.ReadLine(1);
       },
       "dictumix: long.txt:2: the line is longer than 32766 bytes, the longest a line may be (the quote file)\n"},
      {"a line too long, read after a rewind",
       [&] {
         files.OpenInput(Text("long.txt"), 1, 512, quotes);
         files.SkipLines(1, 1);
         files.Rewind(1);
         files.ReadLine(1);
         files.ReadLine(1);
       },
       "dictumix: long.txt:2: the line is longer than 32766 bytes, the longest a line may be (the quote file)\n"},
      {"a line too long, passed over",
       [&] {
         // SkipLines meets the long line on its way to the five asked for. Its message gives no
         // line number, unlike the one from ReadLine.
         files.OpenInput(Text("long.txt"), 1, 512, quotes);
         files.SkipLines(1, 5);
       },
       "dictumix: long.txt: a line is longer than 32766 bytes, the longest a line may be (the quote file)\n"},
      {"no number",
       [&] {
         files.OpenInput(Text("blank.num"), 1, 512, {.description = "the counter file"});
         files.ReadInteger(1);
       },
       "dictumix: blank.num: there is no number to read, only blanks or nothing (the counter file)\n"},
      {"a number too large",
       [&] {
         files.OpenInput(Text("big.num"), 1, 512, {.description = "the counter file"});
         files.ReadInteger(1);
       },
       "dictumix: big.num: the number is outside -32768 to 32767 (the counter file)\n"},
      {"a type mark that does not fit",
       [&] {
         files.OpenInput(Text("mark.num"), 1, 512, {.description = "the counter file"});
         files.ReadInteger(1);
       },
       "dictumix: mark.num: the number's type mark does not fit it (the counter file)\n"},
      {"a write-out on a full device",
       [&] {
         files.OpenOutput(Text("/dev/full"), 1, 4, display);
         files.WriteText(1, Text("abcde"));
       },
       "dictumix: /dev/full: No space left on device (writing the ANSI file)\n"},
      {"closing on a full device",
       [&] {
         files.OpenOutput(Text("/dev/full"), 1, 78, display);
         files.WriteText(1, Text("x"));
         files.CloseAll();
       },
       "dictumix: /dev/full: No space left on device (writing the ANSI file)\n"},
  };
  for (const DiagnosticCase& c : kCases) {
    EXPECT_EQ(DiagnosticLineOf(c.operation), c.line) << c.name;
    // Frees numbers 1 and 2 for the next row, whose opens would otherwise fail with a number in
    // use or a file already open. After the rows for the full device it must raise nothing more.
    files.CloseAll();
  }
}

TEST_F(SequentialFilesTest, ARewindThatTheFileRefusesNamesTheFile) {
  ASSERT_EQ(mkfifo("quotes.fifo", 0600), 0);
  // Opening a FIFO for writing waits for a reader, so the writer has its own thread. Its three
  // bytes fit in the pipe, and it ends without waiting for them to be read.
  std::thread writer([] { WriteFile("quotes.fifo", "A\r\n"); });
  files.OpenInput(Text("quotes.fifo"), 1, 512, {.description = "the quote file"});
  writer.join();
  // A FIFO cannot seek, so going back to the start is refused by the system. Its own wording must
  // come out together with the name the file was opened under and its role.
  EXPECT_EQ(DiagnosticLineOf([&] { files.Rewind(1); }),
            "dictumix: quotes.fifo: Illegal seek (going back to the first line of the quote file)\n");
}

}  // namespace
}  // namespace dictumix
