// The same-file rule as the open-file table applies it.
#include "runtime/files/same_file_rule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/errors/run_time_error.h"
#include "runtime/files/sequential_files.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"
#include "tests/support/file_reads.h"

namespace dictumix {
namespace {

using testing::Escaped;
using testing::FailureOf;
using testing::ReadFile;
using testing::WriteFile;

// The same-file rule through the file table.
class SameFileRuleTest : public ::testing::Test {
 protected:
  // Opens a.txt for writing as file 1, then expects `open` to fail with 55
  // and to open nothing under each other name of a.txt: relative, absolute,
  // through a directory and back, a symbolic link and a hard link.
  void ExpectRefusedUnderEveryName(const std::function<void(const std::string&)>& open) {
    WriteFile("a.txt", "old");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    files.OpenOutput(Text("a.txt"), 1);
    ASSERT_EQ(symlink("a.txt", "symbolic"), 0);
    ASSERT_EQ(link("a.txt", "hard"), 0);
    const std::string names[] = {"a.txt", "./a.txt", scratch.Path() + "/a.txt", "sub/../a.txt", "symbolic", "hard"};
    for (const std::string& name : names) {
      EXPECT_EQ(FailureOf([&] { open(name); }), 55) << name;
      EXPECT_FALSE(testing::NumberInUse(files, 2)) << name;
    }
  }

  testing::ScratchDirectory scratch;
  SequentialFiles files;
};

TEST_F(SameFileRuleTest, OpenOutputRefusesAFileAlreadyOpen) {
  ASSERT_NO_FATAL_FAILURE(ExpectRefusedUnderEveryName([&](const std::string& name) { files.OpenOutput(Text(name), 2); }));
  // A name differing only in case is another file.
  files.OpenOutput(Text("A.TXT"), 2);
  EXPECT_EQ(ReadFile("a.txt"), "old");
}

// A file open for writing is about to be replaced: reading it, under any
// of its names, is refused as well, and reading it opens nothing.
TEST_F(SameFileRuleTest, OpenInputRefusesAFileOpenForWriting) {
  WriteFile("other.txt", "other");
  ASSERT_NO_FATAL_FAILURE(ExpectRefusedUnderEveryName([&](const std::string& name) { files.OpenInput(Text(name), 2); }));
  files.OpenInput(Text("other.txt"), 2);
  EXPECT_EQ(testing::ReadLineOf(files, 2), Text("other"));
  // Once closed, the file may be read again.
  files.Close(1);
  files.OpenInput(Text("hard"), 3);
  EXPECT_TRUE(files.AtEnd(3));
}

TEST_F(SameFileRuleTest, TheSameFileRuleCoversFilesOpenForReading) {
  WriteFile("r.txt", "x");
  files.OpenInput(Text("r.txt"), 1);
  files.OpenInput(Text("./r.txt"), 2);  // reading twice is fine
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text("r.txt"), 3); }), 55);
  EXPECT_EQ(ReadFile("r.txt"), "x");
}

TEST_F(SameFileRuleTest, AnOpenFileRemovedFromItsDirectoryStillHoldsItsName) {
  files.OpenOutput(Text("gone.txt"), 1);
  ASSERT_EQ(unlink("gone.txt"), 0);
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text("./gone.txt"), 2); }), 55);
  EXPECT_FALSE(testing::FileExists("gone.txt"));
}

TEST_F(SameFileRuleTest, NamesAreJudgedBeforeAnythingIsOpened) {
  static const char* const kBadNames[] = {
      "a*b", "a?b", "a\001b", "tab\tname", "a\"b", "a+b", "a,b", "a;b", "a<b", "a=b",
      "a>b", "a[b", "a]b", "a|b", "LPT1:", "ab:c", ":x", "1:x", "C::x",
  };
  for (const char* name : kBadNames) {
    EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text(name), 1); }), 64) << Escaped(name);
    EXPECT_EQ(FailureOf([&] { files.OpenInput(Text(name), 1); }), 64) << Escaped(name);
    EXPECT_FALSE(testing::FileExists(name)) << Escaped(name);
  }
  // A drive letter's colon passes the name rule; here it is part of the name.
  static const char* const kGoodNames[] = {"C:drive.txt", "with blank.txt", "\x82t\x82.txt", ".hidden"};
  for (const char* name : kGoodNames) {
    EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text(name), 1); }), 0) << Escaped(name);
    files.Close(1);
    EXPECT_TRUE(testing::FileExists(name)) << Escaped(name);
  }
}

// A file opened and then removed keeps the full name it had; a missing name
// that comes to the same full path, through "..", "." or a linked
// directory, is the same file.
TEST_F(SameFileRuleTest, AMissingNameMeetsAnOpenFileByItsFullPath) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  ASSERT_EQ(mkdir("real/sub", 0755), 0);
  ASSERT_EQ(symlink("real", "linked"), 0);
  files.OpenOutput(Text("linked/gone.txt"), 1);
  WriteFile("real/read.txt", "x");
  files.OpenInput(Text("real/sub/../read.txt"), 2);
  ASSERT_EQ(unlink("real/gone.txt"), 0);
  ASSERT_EQ(unlink("real/read.txt"), 0);
  static const char* const kSameNames[] = {
      "real/gone.txt", "./real/sub/../gone.txt", "linked/./gone.txt", "real//read.txt", "linked/sub/../read.txt",
  };
  for (const char* name : kSameNames) {
    EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text(name), 3); }), 55) << name;
    EXPECT_FALSE(testing::NumberInUse(files, 3)) << name;
  }
  const std::string absolute = scratch.Path() + "/real/gone.txt";
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text(absolute), 3); }), 55) << absolute;
  // Another name in the same directory, and the same name elsewhere, are other files.
  static const char* const kOtherNames[] = {"real/Gone.txt", "real/sub/gone.txt", "gone.txt"};
  for (const char* name : kOtherNames) {
    EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text(name), 3); }), 0) << name;
    files.Close(3);
  }
}

// A missing name whose ".." goes back over a missing directory comes to
// the full path of a file open under its plain name.
TEST_F(SameFileRuleTest, DotDotOverAMissingDirectoryMeetsTheOpenFile) {
  files.OpenOutput(Text("gone.txt"), 1);
  ASSERT_EQ(unlink("gone.txt"), 0);
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text("nodir/../gone.txt"), 2); }), 55);
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text("nodir/sub/../../gone.txt"), 2); }), 55);
  EXPECT_FALSE(testing::NumberInUse(files, 2));
  // Going back over a missing directory to another name is another file:
  // it is refused by the system as a missing path, not by the rule.
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text("nodir/../other.txt"), 2); }), 76);
}

}  // namespace
}  // namespace dictumix
