// Files written through the table's buffered writer: written over in
// place, cut at closing, given up after a failed write-out.
#include "runtime/files/file_writer.h"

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
#include "runtime/files/sequential_files.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/file_table_fixture.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::InChild;
using testing::FailureOf;
using testing::FifoReader;
using testing::Raised;
using testing::ReadFile;
using testing::WriteFile;

class FileWriterTest : public testing::FileTableTest {};

// --- Writing ---------------------------------------------------------------

TEST_F(FileWriterTest, TheRecordLengthChangesNoByte) {
  const std::string longLine(117, 'w');
  const std::string expected = "\x1b[2J" + longLine + "\r\n\r\n" + "end\x1a";
  for (const int recordLength : {1, 78, 512}) {
    files.OpenOutput(Text("display.txt"), 2, recordLength);
    files.WriteText(2, Text("\x1b[2J"));
    files.WriteLine(2, Text(longLine));
    files.WriteLine(2, Text());
    files.WriteText(2, Text());
    files.WriteText(2, Text("end\x1a"));
    files.Close(2);
    EXPECT_EQ(ReadFile("display.txt"), expected) << "record length " << recordLength;
  }
}

TEST_F(FileWriterTest, AnExistingFileThatReceivesNothingEndsUpEmpty) {
  WriteFile("old.txt", "old contents\r\n");
  files.OpenOutput(Text("old.txt"), 1);
  EXPECT_EQ(ReadFile("old.txt"), "old contents\r\n");
  files.Close(1);
  EXPECT_TRUE(testing::FileExists("old.txt"));
  EXPECT_EQ(ReadFile("old.txt"), "");
}

TEST_F(FileWriterTest, TheFileIsWrittenOverInPlaceAndCutAtClosing) {
  WriteFile("quote1.num", "0123456789ABCDEFGHIJ");
  struct stat before {};
  ASSERT_EQ(stat("quote1.num", &before), 0);
  files.OpenOutput(Text("quote1.num"), 1, 4);
  files.WriteText(1, Text("abcd"));
  // A full buffer waits for the next byte: a reader still sees the old file.
  EXPECT_EQ(ReadFile("quote1.num"), "0123456789ABCDEFGHIJ");
  files.WriteText(1, Text("e"));
  // The first write-out goes over the old bytes; the file is never shorter
  // than before, so a run killed here leaves a readable file.
  EXPECT_EQ(ReadFile("quote1.num"), "abcd456789ABCDEFGHIJ");
  files.Close(1);
  EXPECT_EQ(ReadFile("quote1.num"), "abcde");
  struct stat after {};
  ASSERT_EQ(stat("quote1.num", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(FileWriterTest, AFileEndsUpHoldingExactlyWhatWasWritten) {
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
  for (const int recordLength : {3, 512}) {
    for (const RewriteCase& c : kCases) {
      std::filesystem::remove("target.txt");
      if (!c.old.empty()) WriteFile("target.txt", c.old);
      files.OpenOutput(Text("target.txt"), 3, recordLength);
      files.WriteText(3, Text(c.written));
      files.Close(3);
      EXPECT_EQ(ReadFile("target.txt"), c.written) << c.name << ", record length " << recordLength;
    }
  }
}

TEST_F(FileWriterTest, AFifoDisplayFileGetsTheBytesWithoutACut) {
  ASSERT_EQ(mkfifo("display", 0600), 0);
  FifoReader reader("display");
  const std::optional<RunTimeError> error = Raised([&] {
    files.OpenOutput(Text("display"), 2, 78);
    for (int i = 0; i < 5; ++i) files.WriteLine(2, Text(std::string(79, static_cast<char>('a' + i))));
    files.Close(2);
  });
  const std::string received = reader.Finish(error.has_value());
  EXPECT_FALSE(error.has_value()) << (error ? error->what() : "");
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += std::string(79, static_cast<char>('a' + i)) + "\r\n";
  EXPECT_EQ(received, expected);
}

TEST_F(FileWriterTest, AFifoWhoseReaderLeftFailsWithoutEndingTheProcess) {
  ASSERT_EQ(mkfifo("display", 0600), 0);
  std::thread reader([] {
    const int fd = open("display", O_RDONLY);
    if (fd >= 0) close(fd);
  });
  const int opened = FailureOf([&] { files.OpenOutput(Text("display"), 2); });
  reader.join();
  ASSERT_EQ(opened, 0);
  files.WriteText(2, Text("nobody reads this"));
  EXPECT_EQ(FailureOf([&] { files.Close(2); }), 75);
  EXPECT_FALSE(testing::NumberInUse(files, 2));
  sigset_t pending;
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_NE(sigismember(&pending, SIGPIPE), 1);
}

TEST_F(FileWriterTest, AFullDeviceIsDiskFullAndTheFileIsGivenUp) {
  files.OpenOutput(Text("/dev/full"), 1, 4);
  files.WriteText(1, Text("abcd"));
  const std::optional<RunTimeError> error = Raised([&] { files.WriteText(1, Text("e")); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Number(), 61);
  EXPECT_FALSE(testing::NumberInUse(files, 1));
  // Closing at the end of the run finds nothing more to fail on.
  files.CloseAll();
}

TEST_F(FileWriterTest, AFileSizeLimitIsDiskFullAndLeavesWhatWasTaken) {
  const std::string bytes(300, 'b');
  const int status = InChild([&bytes] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    SequentialFiles child;
    child.OpenOutput(Text("big.txt"), 1, 64);
    try {
      child.WriteText(1, Text(bytes));
      child.Close(1);
    } catch (const RunTimeError& error) {
      return testing::NumberInUse(child, 1) ? 2 : error.Number();
    }
    return 0;
  });
  EXPECT_EQ(status, 61);
  // The first write-out of 64 bytes fits under the limit; the second would
  // pass it and is not made at all.
  EXPECT_EQ(ReadFile("big.txt"), std::string(64, 'b'));
}

// A write-out refused by a file-size limit gives the file up without a
// cut: a limit of 0 refuses the first byte and leaves the old file whole (a
// counter file keeps its number); a limit met in the middle of a write-out
// refuses that write-out whole, leaving the write-outs before it over the
// old bytes, and no byte of the old file is taken away.
TEST_F(FileWriterTest, AWriteOutRefusedByASizeLimitCutsNothing) {
  struct LimitCase {
    const char* name;
    rlim_t limit;
    std::string left;
  };
  const LimitCase kCases[] = {
      {"limit 0", 0, std::string(1000, 'o')},
      {"limit in the middle", 100, std::string(64, 'n') + std::string(936, 'o')},
  };
  for (const LimitCase& c : kCases) {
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
        return testing::NumberInUse(child, 1) ? 2 : error.Number();
      }
      return 0;
    });
    EXPECT_EQ(status, 61) << c.name;
    EXPECT_EQ(ReadFile("display.txt"), c.left) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
