// Whole runs of the built dictumix-quotes import -o: the output file takes
// the new quote file as a run's display file takes a bulletin.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/quotes/quotes_run.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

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
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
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

}  // namespace
}  // namespace dictumix::quotes
