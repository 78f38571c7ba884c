// The run's files judged together before a run opens them.
#include "quotes/check_run_files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;

// The pairs are asked in the run's order: the file opened first, then the
// one opened after it.
TEST(SameFileForARunTest, JudgesAsTheRunsFileTable) {
  ScratchDirectory directory;
  WriteFile("a.txt", "x");
  WriteFile("b.txt", "x");
  ASSERT_EQ(link("a.txt", "hard.txt"), 0);
  ASSERT_EQ(symlink("a.txt", "soft.txt"), 0);
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    bool same;
  } const cases[] = {
      {"one name", "a.txt", "a.txt", true},
      {"another path", "a.txt", "./a.txt", true},
      {"a hard link", "a.txt", "hard.txt", true},
      {"a symbolic link", "soft.txt", "a.txt", true},
      {"two files of equal bytes", "a.txt", "b.txt", false},
      {"a missing name by two paths", "new.txt", "./new.txt", true},
      {"two missing names", "new.txt", "other.txt", false},
      {"a missing name and a file", "new.txt", "a.txt", false},
      {"a file and a missing name", "a.txt", "new.txt", false},
      {"a file and its path through a missing directory", "a.txt", "nodir/../a.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SameFileForARun(LookAt(c.first), LookAt(c.second)), c.same);
  }
}

}  // namespace
}  // namespace dictumix::quotes
