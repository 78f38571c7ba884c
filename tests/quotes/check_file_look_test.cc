#include "quotes/check_file_look.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;

TEST(FileLookTest, TellsWhatANameReachesWithoutOpeningIt) {
  ScratchDirectory directory;
  WriteFile("file.txt", "x");
  // Nobody holds the other end of this FIFO, so a LookAt that opened it for reading in the
  // ordinary blocking way would hang the test.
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

// The run's shared-directory rule, at every step of a name: another user's
// link, FIFO, device or hard-linked file in a directory others may write
// to is refused, and the look tells which step and what it is; the run's
// own link is followed.
TEST(FileLookTest, RefusesWhatAnotherUserPlantedInASharedDirectory) {
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  ScratchDirectory directory;
  ASSERT_EQ(mkdir("shared", 0755), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(mkdir("real", 0755), 0);
  WriteFile("target", "x");
  WriteFile("real/file", "x");
  ASSERT_EQ(symlink("../target", "shared/planted"), 0);
  ASSERT_EQ(lchown("shared/planted", 65534, 65534), 0);
  ASSERT_EQ(symlink("../real", "shared/dir"), 0);
  ASSERT_EQ(lchown("shared/dir", 65534, 65534), 0);
  ASSERT_EQ(symlink("../target", "shared/own"), 0);
  ASSERT_EQ(symlink("shared/planted", "mine"), 0);
  ASSERT_EQ(mkfifo("shared/fifo", 0644), 0);
  ASSERT_EQ(chown("shared/fifo", 65534, 65534), 0);
  ASSERT_EQ(chown("real/file", 65534, 65534), 0);
  // Root may link any file, whatever the system's protection of hard links.
  ASSERT_EQ(link("real/file", "shared/hard"), 0) << std::strerror(errno);
  using Refusal = FileLook::Refusal;
  struct Case {
    const char* name;
    const char* path;
    Refusal refusal;
    const char* step;  // the step refused, as walked
    mode_t kind;       // the type of what was refused
  } const cases[] = {
      {"another's link", "shared/planted", Refusal::kItself, "", S_IFLNK},
      {"another's FIFO", "shared/fifo", Refusal::kItself, "", S_IFIFO},
      {"another's hard link", "shared/hard", Refusal::kItself, "", S_IFREG},
      {"another's directory link on the way", "shared/dir/file", Refusal::kOnTheWay, "shared/dir", S_IFLNK},
      {"the run's link to another's link", "mine", Refusal::kReached, "shared/planted", S_IFLNK},
      {"the run's own link", "shared/own", Refusal::kNone, "", S_IFREG},
      {"another's directory link, not walked through", "shared/dir", Refusal::kItself, "", S_IFLNK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileLook look = LookAt(c.path);
    EXPECT_EQ(look.refusal, c.refusal);
    EXPECT_EQ(look.refused, c.refusal != Refusal::kNone);
    EXPECT_EQ(look.refusedStep, c.step);
    if (look.refused) {
      EXPECT_EQ(look.refusedStatus.st_mode & S_IFMT, c.kind);
    }
    // What the name reaches is known all the same, for the same-file rule.
    EXPECT_TRUE(look.Exists());
  }
}

}  // namespace
}  // namespace dictumix::quotes
