// Faults of the system around a whole run: full disks, size limits, refused
// access and display files that are not regular files. Each ends with its
// numbered failure and leaves the other files as a failure at that point
// must.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fifo_reader.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

const char kQuotes[] = "First quotation\xFE\xFE\xFE\xFE\xFE\xFEOne\r\nSecond\r\nThird\r\n";

std::string Config(const std::string& ansi, const std::string& plain) {
  return "Left\r\nRight\r\n" + ansi + "\r\n" + plain + "\r\nquotes.txt\r\nBefore\r\nAfter\r\nSub\r\n";
}

void WriteRunFiles(const std::string& ansi, const std::string& plain) {
  WriteFile("run.cfg", Config(ansi, plain));
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", " 1 \r\n");
}

// Sets `bytes` to what a good run, in a directory of its own, writes to the
// display file `name` (bulletin.ans or bulletin.asc).
void GoodRunDisplayFile(const std::string& name, std::string& bytes) {
  ScratchDirectory reference;
  WriteRunFiles("bulletin.ans", "bulletin.asc");
  ASSERT_EQ(RunDictumix({"run.cfg"}).exitStatus, 0);
  bytes = ReadFile(name);
}

// The run failed with `number`, and its output ends with the report of
// `message`.
::testing::AssertionResult ReportsFailure(const RunResult& result, int number, const std::string& message) {
  if (result.exitStatus != number) {
    return ::testing::AssertionFailure() << "exit status " << result.exitStatus << ", output "
                                         << Escaped(result.output);
  }
  return EndsWithFailureReport(result.output, message);
}

TEST(FaultTest, FullDiskAsTheAnsiFileIsDiskFullAfterTheRotation) {
  ScratchDirectory directory;
  WriteRunFiles("/dev/full", "bulletin.asc");
  WriteFile("bulletin.asc", "old plain");
  RunResult result = RunDictumix({"run.cfg"});
  EXPECT_TRUE(ReportsFailure(result, 61, "Disk full"));
  EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
  // The ANSI file, the larger, is written first at the end and fails: the
  // plain file keeps its old bulletin.
  EXPECT_EQ(Escaped(ReadFile("bulletin.asc")), "old plain");
}

TEST(FaultTest, FileSizeLimitIsDiskFull) {
  ScratchDirectory directory;
  WriteRunFiles("bulletin.ans", "bulletin.asc");
  // One 512-byte block: smaller than either display file, larger than the counter.
  RunResult result = RunCommandLine({"sh", "-c", "ulimit -f 1 && exec \"$0\" run.cfg", DICTUMIX_BINARY});
  EXPECT_TRUE(ReportsFailure(result, 61, "Disk full"));
  EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
  EXPECT_LE(ReadFile("bulletin.ans").size(), 1024u);
  EXPECT_LE(ReadFile("bulletin.asc").size(), 1024u);
}

// No write is allowed at all: the counter's write-out is refused from its
// first byte, and the counter file keeps its number for the next run.
TEST(FaultTest, FileSizeLimitOfZeroLeavesTheCounterReadable) {
  ScratchDirectory directory;
  WriteRunFiles("bulletin.ans", "bulletin.asc");
  WriteFile("quote1.num", " 10 \r\n");
  RunResult result = RunCommandLine({"prlimit", "--fsize=0", DICTUMIX_BINARY, "run.cfg"});
  EXPECT_TRUE(ReportsFailure(result, 61, "Disk full"));
  EXPECT_EQ(Escaped(ReadFile("quote1.num")), Escaped(" 10 \r\n"));
  // The next run, without the limit, goes on from the same counter.
  result = RunDictumix({"run.cfg"});
  EXPECT_EQ(result.exitStatus, 0) << Escaped(result.output);
  EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
}

TEST(FaultTest, ReadOnlyDirectoryRefusesTheDisplayFile) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
  ASSERT_EQ(mkdir("locked", 0555), 0);
  WriteRunFiles("locked/bulletin.ans", "bulletin.asc");
  RunResult result = RunDictumixUnprivileged({"run.cfg"});
  EXPECT_TRUE(ReportsFailure(result, 75, "Path/File access error"));
  EXPECT_FALSE(FileExists("locked/bulletin.ans"));
  EXPECT_FALSE(FileExists("bulletin.asc"));
  EXPECT_EQ(ReadFile("quote1.num"), " 1 \r\n");
}

TEST(FaultTest, UnreadableCounterFileLeavesTheDisplayFilesAsTheyWere) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
  WriteRunFiles("bulletin.ans", "bulletin.asc");
  WriteFile("bulletin.ans", "old ansi");
  WriteFile("bulletin.asc", "old plain");
  ASSERT_EQ(chmod("bulletin.ans", 0666), 0);
  ASSERT_EQ(chmod("bulletin.asc", 0666), 0);
  ASSERT_EQ(chmod("quote1.num", 0200), 0);
  RunResult result = RunDictumixUnprivileged({"run.cfg"});
  EXPECT_TRUE(ReportsFailure(result, 75, "Path/File access error"));
  EXPECT_EQ(ReadFile("bulletin.ans"), "old ansi");
  EXPECT_EQ(ReadFile("bulletin.asc"), "old plain");
  ASSERT_EQ(chmod("quote1.num", 0644), 0);
  EXPECT_EQ(ReadFile("quote1.num"), " 1 \r\n");
}

TEST(FaultTest, FifoWithAReaderGetsTheWholeBulletinUncut) {
  std::string expected;
  ASSERT_NO_FATAL_FAILURE(GoodRunDisplayFile("bulletin.asc", expected));
  ASSERT_FALSE(expected.empty());
  ScratchDirectory directory;
  WriteRunFiles("bulletin.ans", "display.fifo");
  ASSERT_EQ(mkfifo("display.fifo", 0644), 0);
  FifoReader reader("display.fifo");
  RunResult result = RunDictumix({"run.cfg"});
  const std::string received = reader.Finish(result.exitStatus != 0);
  EXPECT_EQ(result.exitStatus, 0) << Escaped(result.output);
  EXPECT_EQ(Escaped(received), Escaped(expected));
  struct stat info {};
  ASSERT_EQ(stat("display.fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// No file makes a run endless: a FIFO with nobody at its other end fails at
// its open (24 "Device timeout"), a counter file without an end fails as a
// number too long, and an endless device written to simply takes the
// bulletin.
TEST(FaultTest, FifosWithoutAPeerAndEndlessDevicesEndTheRun) {
  struct EndlessCase {
    const char* name;
    const char* fifo;      // the file made a FIFO with no peer, or ""
    const char* ansi;      // configuration lines 3 and 4
    const char* plain;
    const char* counter;   // a device for quote1.num, or ""
    int status;
  };
  const EndlessCase kCases[] = {
      {"configuration file a FIFO", "run.cfg", "bulletin.ans", "bulletin.asc", "", 24},
      {"ANSI file a FIFO", "display.fifo", "display.fifo", "bulletin.asc", "", 24},
      {"plain file a FIFO", "display.fifo", "bulletin.ans", "display.fifo", "", 24},
      {"quote file a FIFO", "quotes.txt", "bulletin.ans", "bulletin.asc", "", 24},
      {"counter file a FIFO", "quote1.num", "bulletin.ans", "bulletin.asc", "", 24},
      {"counter file /dev/zero", "", "bulletin.ans", "bulletin.asc", "/dev/zero", 5},
      {"ANSI file /dev/zero", "", "/dev/zero", "bulletin.asc", "", 0},
      {"plain file /dev/zero", "", "bulletin.ans", "/dev/zero", "", 0},
  };
  for (const EndlessCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    WriteRunFiles(c.ansi, c.plain);
    if (*c.fifo != '\0') {
      std::filesystem::remove(c.fifo);
      ASSERT_EQ(mkfifo(c.fifo, 0644), 0);
    }
    if (*c.counter != '\0') {
      std::filesystem::remove("quote1.num");
      ASSERT_EQ(symlink(c.counter, "quote1.num"), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, "run.cfg"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exitStatus, c.status) << "124 means it never ended: " << Escaped(result.output);
    EXPECT_LT(took, std::chrono::seconds(3));
  }
}

// A display file named by a link of /proc that leads to no path of its own
// (/dev/stdout on a pipe) is opened as the system follows it, and takes the
// bulletin at the end of the run, after the console's lines.
TEST(FaultTest, TheStandardOutputAsTheAnsiFileGetsTheBulletin) {
  std::string ansi;
  ASSERT_NO_FATAL_FAILURE(GoodRunDisplayFile("bulletin.ans", ansi));
  ScratchDirectory directory;
  WriteRunFiles("/dev/stdout", "bulletin.asc");
  const RunResult result = RunDictumix({"run.cfg"});
  EXPECT_EQ(result.exitStatus, 0) << Escaped(result.output);
  ASSERT_GT(result.output.size(), ansi.size());
  EXPECT_EQ(Escaped(result.output.substr(result.output.size() - ansi.size())), Escaped(ansi));
}

}  // namespace
}  // namespace dictumix::testing
