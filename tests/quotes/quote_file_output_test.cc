// Whole runs of the built dictumix-quotes import -o: the output file takes
// the new quote file as a run's display file takes a bulletin.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/quotes/quotes_run.h"
#include "tests/support/raised_failure.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::FileExists;
using dictumix::testing::InChild;
using dictumix::testing::ReadFile;
using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;
using testing::RunQuotes;

// The quote file that one quotation, "Know thyself." by Delphi, makes.
constexpr char kRecord[] = "Know thyself.\xFE\xFE\xFE\xFE\xFE\xFE" "Delphi\r\n";

// The mode bits a file created now gets.
mode_t CreatedMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

struct OutputCase {
  const char* label;
  std::function<void()> setUp;   // makes what the name out.qf finds
  const char* file;              // the file that must hold the new records
  mode_t mode;                   // its permission bits after the import (0: as created)
  uid_t owner;                   // its owner and group after the import
};

class ImportOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ImportOutputTest, TheOutputFileKeepsWhatItWas) {
  const OutputCase& c = GetParam();
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  ScratchDirectory directory;
  WriteFile("in.txt", "Know thyself.\n-- Delphi\n%\n");
  c.setUp();
  const auto run = RunQuotes({"import", "-o", "out.qf", "in.txt"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(ReadFile(c.file), kRecord);
  struct stat status {};
  ASSERT_EQ(stat(c.file, &status), 0);
  EXPECT_EQ(status.st_mode & 07777, c.mode == 0 ? CreatedMode() : c.mode);
  EXPECT_EQ(status.st_uid, c.owner);
  EXPECT_EQ(status.st_gid, c.owner);
  struct stat name {};
  ASSERT_EQ(lstat("out.qf", &name), 0);
  EXPECT_EQ(S_ISLNK(name.st_mode), std::string(c.file) != "out.qf");
  // No temporary file is left beside it.
  DIR* entries = opendir(".");
  ASSERT_NE(entries, nullptr);
  while (const dirent* entry = readdir(entries)) {
    const std::string entryName = entry->d_name;
    EXPECT_TRUE(entryName == "." || entryName == ".." || entryName == "in.txt" || entryName == "out.qf" ||
                entryName == c.file)
        << entryName;
  }
  closedir(entries);
}

void OldFile(const char* name, mode_t mode, uid_t owner) {
  WriteFile(name, "old contents\r\n");
  ASSERT_EQ(chmod(name, mode), 0);
  ASSERT_EQ(chown(name, owner, owner), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportOutputTest,
    ::testing::Values(
        OutputCase{"NewFile", [] {}, "out.qf", 0, 0},
        OutputCase{"OtherUsersFile0640", [] { OldFile("out.qf", 0640, 65534); }, "out.qf", 0640, 65534},
        OutputCase{"PrivateFile0600", [] { OldFile("out.qf", 0600, 0); }, "out.qf", 0600, 0},
        OutputCase{"SymbolicLink",
                   [] {
                     OldFile("target.qf", 0644, 65534);
                     ASSERT_EQ(symlink("target.qf", "out.qf"), 0);
                   },
                   "target.qf", 0644, 65534}),
    [](const ::testing::TestParamInfo<OutputCase>& param) { return std::string(param.param.label); });

// In a directory others may write to, a link or FIFO that another user put
// at the output's name is neither followed nor opened, and the refusal
// names what it is, its owner and the command that would make it
// acceptable, as a run's does; what the link leads to keeps its bytes.
TEST(ImportOutputRefusalTest, AnotherUsersLinkOrFifoAtTheNameIsRefusedWithItsOwner) {
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  if (dictumix::testing::RunCommandLine({"id", "-nu", "65534"}).output != "nobody\n") {
    GTEST_SKIP() << "the user 65534 is not nobody here";
  }
  struct RefusalCase {
    const char* label;
    std::function<void()> plant;  // makes out.qf, then gives it to 65534
    const char* reason;
  };
  const RefusalCase kCases[] = {
      {"symbolic link", [] { ASSERT_EQ(symlink("target.qf", "out.qf"), 0); },
       "a symbolic link of another user (nobody) in a directory others may write to, which the run does not "
       "follow; if it is meant to be there, give it to the directory's owner: chown -h root out.qf"},
      {"FIFO", [] { ASSERT_EQ(mkfifo("out.qf", 0666), 0); },
       "a FIFO of another user (nobody) in a directory others may write to, which the run does not open; if it "
       "is meant to be there, give it to the directory's owner: chown root out.qf"},
  };
  for (const RefusalCase& c : kCases) {
    SCOPED_TRACE(c.label);
    ScratchDirectory directory;
    ASSERT_EQ(chmod(".", 01777), 0);
    WriteFile("in.txt", "Know thyself.\n-- Delphi\n%\n");
    WriteFile("target.qf", "old contents\r\n");
    c.plant();
    ASSERT_EQ(lchown("out.qf", 65534, 65534), 0);
    const auto run = RunQuotes({"import", "-o", "out.qf", "in.txt"});
    EXPECT_EQ(run.exitStatus, 1);
    const std::string last = std::string("dictumix-quotes: out.qf: cannot be written: ") + c.reason + "\n";
    EXPECT_TRUE(run.errors.size() >= last.size() &&
                run.errors.compare(run.errors.size() - last.size(), last.size(), last) == 0)
        << run.errors;
    EXPECT_EQ(ReadFile("target.qf"), "old contents\r\n");
  }
}

// A quote file that cannot be made says what refused it, as a run's
// display file does: the directory that lets the user make no file, the
// current directory a relative name was looked for in.
TEST(ImportOutputRefusalTest, AFileThatCannotBeMadeSaysWhatRefusedIt) {
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  ScratchDirectory directory;
  ASSERT_EQ(chmod(".", 0755), 0);
  ASSERT_EQ(mkdir("closed", 0755), 0);
  WriteFile("in.txt", "Know thyself.\n-- Delphi\n%\n");
  ASSERT_EQ(chmod("in.txt", 0644), 0);
  const auto closed = testing::RunQuotesUnprivileged({"import", "-o", "closed/out.qf", "in.txt"});
  EXPECT_EQ(closed.exitStatus, 1);
  EXPECT_TRUE(closed.errors.ends_with(
      "dictumix-quotes: closed/out.qf: cannot be written: the directory \"closed\" does not let this user make a "
      "file\n"))
      << closed.errors;
  const auto missing = RunQuotes({"import", "-o", "gone/out.qf", "in.txt"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_TRUE(missing.errors.ends_with("dictumix-quotes: gone/out.qf: cannot be written: No such file or directory "
                                       "(looked for in the current directory, " + directory.Path() + ")\n"))
      << missing.errors;
  EXPECT_FALSE(FileExists("closed/out.qf"));
}

// The names in the current directory other than `kept`.
std::vector<std::string> OtherNames(const std::vector<std::string>& kept) {
  std::vector<std::string> others;
  DIR* entries = opendir(".");
  if (entries == nullptr) return {"(unreadable)"};
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && std::find(kept.begin(), kept.end(), name) == kept.end()) {
      others.push_back(name);
    }
  }
  closedir(entries);
  return others;
}

// What an import that fails part-way must leave, in the current directory:
// 0 when it did; else the number of the first thing wrong (1 the exit
// status, 2 the last message, 3 the old file's bytes, 4 a file left
// beside it).
int LeftAsItWas(const dictumix::testing::RunResult& run, const std::string& old, const std::string& reason) {
  if (run.exitStatus != 1) return 1;
  const std::string last = "dictumix-quotes: out.qf: cannot be written: " + reason + "\n";
  if (run.errors.size() < last.size() || run.errors.compare(run.errors.size() - last.size(), last.size(), last) != 0) {
    return 2;
  }
  if (old.empty() ? FileExists("out.qf") : ReadFile("out.qf") != old) return 3;
  if (FileExists("link.qf") && ReadFile("link.qf") != old) return 3;
  return OtherNames({"out.qf", "in.txt", "link.qf"}).empty() ? 0 : 4;
}

// Fortune text whose quote file takes about 190 KB, several blocks.
std::string ManyQuotations() {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "Quotation number " + std::to_string(i) + " of many.\n%\n";
  return text;
}

struct FailureCase {
  const char* label;
  bool fullDisk;    // the output on a small full file system, else under a file-size limit
  const char* old;  // what out.qf holds before ("": no file)
  bool hardLinked = false;  // out.qf has a second name, link.qf, so it is written in place
};

// The old output file of `c`, if it has one.
void OldOutput(const FailureCase& c) {
  if (*c.old == '\0') return;
  WriteFile("out.qf", c.old);
  if (c.hardLinked && link("out.qf", "link.qf") != 0) WriteFile("out.qf", "cannot link");
}

class ImportOutputFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The new quote file is written as it is made; the output file's system
// filling, or the file-size limit met, after the first blocks went out,
// leaves the old file byte for byte (or still no file) and no new file.
// A hard-linked file, written over in place, keeps its old bytes under
// both names.
TEST_P(ImportOutputFailureTest, AFailurePartWayLeavesTheOldFileAndNoNewFile) {
  const FailureCase& c = GetParam();
  ScratchDirectory directory;
  WriteFile("in.txt", ManyQuotations());
  if (!c.fullDisk) {
    OldOutput(c);
    const auto run = dictumix::testing::RunCommandLine(
        {"prlimit", "--fsize=100000", "--", testing::QuotesBinary(), "import", "-o", "out.qf", "in.txt"});
    EXPECT_EQ(LeftAsItWas(run, c.old, "File too large"), 0) << run.errors;
    return;
  }
  // A file system of 96 KiB of the child's own, in a mount namespace of its
  // own, with the input outside it.
  const int status = InChild([&] {
    if (!dictumix::testing::MountSmallDisk("disk", "96k") || chdir("disk") != 0) {
      return dictumix::testing::kNoSmallDisk;
    }
    OldOutput(c);
    if (symlink("../in.txt", "in.txt") != 0) return 5;
    return LeftAsItWas(RunQuotes({"import", "-o", "out.qf", "in.txt"}), c.old, "No space left on device");
  });
  if (status == dictumix::testing::kNoSmallDisk) GTEST_SKIP() << dictumix::testing::kNoSmallDiskHere;
  EXPECT_EQ(status, 0) << "1: exit status; 2: last message; 3: the old file changed; 4: a file left beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ImportOutputFailureTest,
    ::testing::Values(FailureCase{"FileSizeLimitOverAnOldFile", false, "old contents\r\n"},
                      FailureCase{"FileSizeLimitWithoutAFile", false, ""},
                      FailureCase{"FullDiskOverAnOldFile", true, "old contents\r\n"},
                      FailureCase{"FullDiskWithoutAFile", true, ""},
                      FailureCase{"FileSizeLimitOverAHardLinkedFile", false, "old contents\r\n", true},
                      FailureCase{"FullDiskOverAHardLinkedFile", true, "old contents\r\n", true}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace dictumix::quotes
