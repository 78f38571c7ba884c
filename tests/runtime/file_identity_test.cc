// File identity: the places of missing names, and the same-file rule
// as the open-file table applies it.
#include "runtime/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/full_name.h"
#include "runtime/run_time_error.h"
#include "runtime/sequential_files.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;
using testing::FailureOf;
using testing::ReadFile;
using testing::WriteFile;

class FileIdentityTest : public ::testing::Test {
 protected:
  FileIdentityTest() {
    char resolved[PATH_MAX];
    if (realpath(scratch.Path().c_str(), resolved) != nullptr) root = resolved;
  }

  testing::ScratchDirectory scratch;
  std::string root;  // the scratch directory as a full path
};

// The place of a missing name: two names are at one place when their
// directories are one directory, under any name of it, and their last
// steps are equal; a name whose directory cannot be looked at, or whose
// last step is not a plain name, has no place.
TEST_F(FileIdentityTest, MissingNamesAreAtOnePlaceWhenTheirDirectoryAndLastStepAgree) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  ASSERT_EQ(mkdir("real/sub", 0755), 0);
  ASSERT_EQ(symlink("real", "linked"), 0);
  WriteFile("plain", "x");
  struct PlaceCase {
    const char* name;
    const char* first;
    const char* second;
    bool same;
  };
  static const PlaceCase kCases[] = {
      {"the same name", "real/x", "real/x", true},
      {"a linked directory", "real/x", "linked/x", true},
      {"through .. and .", "real/sub/.././x", "real/x", true},
      {"the current directory", "x", "./x", true},
      {"the current directory by its full path", "x", "", true},
      {"doubled separators", "real//x", "real/x", true},
      {"another last step", "real/x", "real/y", false},
      {"a last step differing in case", "real/x", "real/X", false},
      {"another directory", "real/x", "real/sub/x", false},
  };
  for (const PlaceCase& c : kCases) {
    const std::string second = *c.second == '\0' ? scratch.Path() + "/" + c.first : c.second;
    const MissingName first(c.first);
    const MissingName other(second);
    ASSERT_TRUE(first.Placed()) << c.name;
    ASSERT_TRUE(other.Placed()) << c.name;
    EXPECT_EQ(first.SamePlace(other), c.same) << c.name;
  }
  static const char* const kUnplaced[] = {"nodir/x", "nodir/../x", "plain/x", "real/new/", "real/new/.", "real/new/.."};
  for (const char* name : kUnplaced) {
    MissingName missing(name);
    EXPECT_FALSE(missing.Placed()) << name;
    // It is judged by its full path instead.
    EXPECT_EQ(missing.Full(), FullName(AbsoluteName(name))) << name;
  }
}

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
      EXPECT_FALSE(files.IsOpen(2)) << name;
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
  EXPECT_EQ(files.ReadLine(2), Text("other"));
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
    EXPECT_FALSE(files.IsOpen(3)) << name;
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
  EXPECT_FALSE(files.IsOpen(2));
  // Going back over a missing directory to another name is another file:
  // it is refused by the system as a missing path, not by the rule.
  EXPECT_EQ(FailureOf([&] { files.OpenOutput(Text("nodir/../other.txt"), 2); }), 76);
}

// Two names judged without opening anything, as dictumix-quotes judges a set-up.
TEST(NameIdentityTest, TwoNamesOfOneFileAreTheSame) {
  testing::ScratchDirectory directory;
  WriteFile("a.txt", "x");
  mkdir("sub", 0755);
  ASSERT_EQ(symlink("a.txt", "link.txt"), 0);
  EXPECT_TRUE(SameFile(NameIdentity("a.txt"), NameIdentity("./a.txt")));
  EXPECT_TRUE(SameFile(NameIdentity("a.txt"), NameIdentity("link.txt")));
  EXPECT_TRUE(SameFile(NameIdentity("a.txt"), NameIdentity(directory.Path() + "/sub/../a.txt")));
  EXPECT_TRUE(SameFile(NameIdentity("new.txt"), NameIdentity("sub/../new.txt")));
  EXPECT_FALSE(SameFile(NameIdentity("new.txt"), NameIdentity("sub/new.txt")));
  EXPECT_FALSE(SameFile(NameIdentity("a.txt"), NameIdentity("A.txt")));
  EXPECT_FALSE(SameFile(NameIdentity("a.txt"), NameIdentity("new.txt")));
}

}  // namespace
}  // namespace dictumix
