// File identity: the places of missing names, and two names judged
// without opening anything.
#include "runtime/paths/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/paths/full_name.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::WriteFile;

class FileIdentityTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory scratch;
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
