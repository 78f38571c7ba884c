// The shared-directory rule on a name looked at by name: its last step and
// the links on the way to it.
#include "runtime/paths/shared_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/errors/run_time_error.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::WriteFile;

TEST(FollowLastStepTest, FollowsLinksUnlessPlantedInASharedDirectory) {
  testing::ScratchDirectory scratch;
  ASSERT_EQ(mkdir("shared", 01777), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(mkdir("own", 0755), 0);
  WriteFile("own/file", "x");
  WriteFile("shared/plain", "x");
  ASSERT_EQ(symlink("../own/file", "shared/mine"), 0);
  ASSERT_EQ(symlink("../own/file", "shared/theirs"), 0);
  ASSERT_EQ(lchown("shared/theirs", 65534, 65534), 0);
  ASSERT_EQ(symlink("../shared/theirs", "own/to-theirs"), 0);
  ASSERT_EQ(symlink("../own/absent", "shared/dangling"), 0);
  ASSERT_EQ(symlink("loop-b", "own/loop-a"), 0);
  ASSERT_EQ(symlink("loop-a", "own/loop-b"), 0);
  ASSERT_EQ(mkfifo("shared/their-fifo", 0666), 0);
  ASSERT_EQ(chown("shared/their-fifo", 65534, 65534), 0);
  ASSERT_EQ(symlink("../own/file", "own/theirs-in-private"), 0);
  ASSERT_EQ(lchown("own/theirs-in-private", 65534, 65534), 0);
  ASSERT_EQ(symlink("../own", "shared/their-directory"), 0);
  ASSERT_EQ(lchown("shared/their-directory", 65534, 65534), 0);
  ASSERT_EQ(symlink("../own", "shared/my-directory"), 0);
  ASSERT_EQ(symlink("../shared/their-directory/file", "own/through-theirs"), 0);
  WriteFile("own/linked", "x");
  ASSERT_EQ(link("own/linked", "shared/their-hard-link"), 0);
  ASSERT_EQ(chown("shared/their-hard-link", 65534, 65534), 0);
  struct FollowCase {
    const char* name;
    const char* path;
    std::string reached;
    bool refused;
    bool followed;
    bool direct;  // opened as it is, without following links
  };
  const FollowCase kCases[] = {
      {"a plain file", "own/file", "own/file", false, true, true},
      {"a plain file in a shared directory", "shared/plain", "shared/plain", false, true, true},
      {"a missing file", "shared/absent", "shared/absent", false, true, true},
      {"the run's own link in a shared directory", "shared/mine", "shared/../own/file", false, true, false},
      {"another's link in a shared directory", "shared/theirs", "", true, true, false},
      {"a link to another's link in a shared directory", "own/to-theirs", "", true, true, false},
      {"another's link in a private directory", "own/theirs-in-private", "own/../own/file", false, true, false},
      {"a dangling link: its target is to be made", "shared/dangling", "shared/../own/absent", false, true,
       false},
      {"another's FIFO in a shared directory", "shared/their-fifo", "", true, true, false},
      {"a loop", "own/loop-a", "own/loop-a", false, false, false},
      {"another's link at a directory step", "shared/their-directory/file", "", true, true, false},
      {"the run's own link at a directory step", "shared/my-directory/file", "shared/my-directory/file", false, true,
       true},
      {"a link whose target passes another's link", "own/through-theirs", "", true, true, false},
      {"another's file with two links in a shared directory", "shared/their-hard-link", "", true, true, false},
  };
  for (const FollowCase& c : kCases) {
    const FollowedName followed = FollowLastStep(c.path);
    EXPECT_EQ(followed.refused, c.refused) << c.name;
    EXPECT_EQ(followed.followed, c.followed) << c.name;
    EXPECT_EQ(followed.direct, c.direct) << c.name;
    if (!c.refused) {
      EXPECT_EQ(followed.path, c.reached) << c.name;
    }
  }
}

}  // namespace
}  // namespace dictumix
