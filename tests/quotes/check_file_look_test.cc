#include "quotes/check_file_look.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;

TEST(FileLookTest, TellsWhatANameReachesWithoutOpeningIt) {
  ScratchDirectory directory;
  WriteFile("file.txt", "x");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(mkdir("dir", 0755), 0);
  ASSERT_EQ(symlink("file.txt", "link"), 0);
  struct Case {
    const char* name;
    std::string path;
    FileLook::Kind kind;
    bool endless;
  } const cases[] = {
      {"a regular file", "file.txt", FileLook::Kind::kRegular, false},
      {"a link reaches its target", "link", FileLook::Kind::kRegular, false},
      {"a FIFO", "fifo", FileLook::Kind::kFifo, true},
      {"a device", "/dev/null", FileLook::Kind::kDevice, true},
      {"a directory", "dir", FileLook::Kind::kDirectory, false},
      {"a missing file", "none.txt", FileLook::Kind::kMissing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileLook look = LookAt(c.path);
    EXPECT_EQ(look.kind, c.kind);
    EXPECT_EQ(look.Endless(), c.endless);
    EXPECT_FALSE(look.refused);
  }
}

// The run's shared-directory rule: another user's link or FIFO in a
// directory others may write to is refused; the run's own is not.
TEST(FileLookTest, RefusesWhatAnotherUserPlantedInASharedDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  ScratchDirectory directory;
  ASSERT_EQ(mkdir("shared", 0755), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  WriteFile("target", "x");
  ASSERT_EQ(symlink("../target", "shared/planted"), 0);
  ASSERT_EQ(lchown("shared/planted", 65534, 65534), 0);
  ASSERT_EQ(symlink("../target", "shared/own"), 0);
  ASSERT_EQ(mkfifo("shared/fifo", 0644), 0);
  ASSERT_EQ(chown("shared/fifo", 65534, 65534), 0);
  EXPECT_TRUE(LookAt("shared/planted").refused);
  EXPECT_TRUE(LookAt("shared/fifo").refused);
  EXPECT_FALSE(LookAt("shared/own").refused);
}

TEST(FileLookTest, SameFileAsARunJudgesIt) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SameFileForARun(LookAt(c.first), LookAt(c.second)), c.same);
  }
}

}  // namespace
}  // namespace dictumix::quotes
