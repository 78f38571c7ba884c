// The shared-directory rule's judgement of one file in one directory.
#include "runtime/paths/shared_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

TEST(SharedDirectoryRefusesTest, JudgesLinksFifosDevicesAndHardLinksOfOthers) {
  const uid_t self = geteuid();
  const uid_t owner = self + 1000;   // a directory owner who is not the run's user
  const uid_t kOther = self + 2000;  // nor the run's user, whoever runs the test
  struct JudgedCase {
    const char* name;
    mode_t directoryMode;
    mode_t fileMode;
    nlink_t links;
    uid_t fileOwner;
    bool refused;
  };
  const JudgedCase kCases[] = {
      {"another's link, sticky world-writable", 01777, S_IFLNK | 0777, 1, kOther, true},
      {"another's link, world-writable", 0777, S_IFLNK | 0777, 1, kOther, true},
      {"another's link, group-writable", 0770, S_IFLNK | 0777, 1, kOther, true},
      {"another's link, only the owner writes", 0755, S_IFLNK | 0777, 1, kOther, false},
      {"the run's own link", 01777, S_IFLNK | 0777, 1, self, false},
      {"the directory owner's link", 01777, S_IFLNK | 0777, 1, owner, false},
      {"another's FIFO", 01777, S_IFIFO | 0666, 1, kOther, true},
      {"another's character device", 01777, S_IFCHR | 0666, 1, kOther, true},
      {"another's block device", 0777, S_IFBLK | 0666, 1, kOther, true},
      {"another's file with two links", 01777, S_IFREG | 0644, 2, kOther, true},
      {"another's file with one link", 01777, S_IFREG | 0644, 1, kOther, false},
      {"another's directory", 01777, S_IFDIR | 0755, 2, kOther, false},
  };
  for (const JudgedCase& c : kCases) {
    struct stat directory {};
    directory.st_mode = S_IFDIR | c.directoryMode;
    directory.st_uid = owner;
    struct stat file {};
    file.st_mode = c.fileMode;
    file.st_nlink = c.links;
    file.st_uid = c.fileOwner;
    EXPECT_EQ(SharedDirectoryRefuses(directory, file), c.refused) << c.name;
  }
}

// Links, FIFOs and devices owned by root are root's own making where users
// may not link to files they do not own, and are taken as the run's own
// and the directory owner's are; where users may, a root-owned name may be
// a link to root's file that anybody made, and is refused. Judged by a
// user other than root, in a child process that takes that user's id.
TEST(SharedDirectoryRefusesTest, RootsLinksAreTrustedWhereHardLinksAreProtected) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  const std::string setting = testing::ReadFile("/proc/sys/fs/protected_hardlinks");
  const bool protectedLinks = !setting.empty() && setting[0] != '0';
  constexpr uid_t kJudge = 65534;
  constexpr uid_t kOwner = 65533;  // the directory's owner
  struct RootCase {
    const char* name;
    mode_t fileMode;
    nlink_t links;
    uid_t fileOwner;
    bool refused;
  };
  const RootCase kCases[] = {
      {"root's symbolic link", S_IFLNK | 0777, 1, 0, !protectedLinks},
      {"root's FIFO", S_IFIFO | 0666, 1, 0, !protectedLinks},
      {"root's device", S_IFCHR | 0666, 1, 0, !protectedLinks},
      {"root's file with two links", S_IFREG | 0644, 2, 0, !protectedLinks},
      {"another user's symbolic link", S_IFLNK | 0777, 1, 65532, true},
      {"the judge's own link", S_IFLNK | 0777, 1, kJudge, false},
      {"the directory owner's link", S_IFLNK | 0777, 1, kOwner, false},
  };
  for (const mode_t directoryMode : {mode_t{02775}, mode_t{01777}, mode_t{0777}}) {
    for (const RootCase& c : kCases) {
      struct stat directory {};
      directory.st_mode = S_IFDIR | directoryMode;
      directory.st_uid = kOwner;
      struct stat file {};
      file.st_mode = c.fileMode;
      file.st_nlink = c.links;
      file.st_uid = c.fileOwner;
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (setresuid(kJudge, kJudge, kJudge) != 0) _exit(2);
        _exit(SharedDirectoryRefuses(directory, file) ? 1 : 0);
      }
      EXPECT_EQ(testing::WaitForCommand(child), c.refused ? 1 : 0) << c.name << ", directory " << std::oct
                                                                   << directoryMode;
    }
  }
}

// What steers a run is taken in a directory others may write to only from
// the run's user, the directory's owner or root, whatever its kind; in a
// directory only its owner writes, from anybody. A directory that cannot
// be looked at refuses all but the run's own and root's.
TEST(SteeringFileRefusedTest, TakesOnlyTrustedOwnersInSharedDirectories) {
  const uid_t self = geteuid();
  const uid_t owner = self + 1000;
  const uid_t other = self + 2000;
  struct SteeringCase {
    const char* name;
    mode_t directoryMode;
    mode_t fileMode;
    uid_t fileOwner;
    bool refused;
  };
  const SteeringCase kCases[] = {
      {"another's file, group-writable", 02775, S_IFREG | 0644, other, true},
      {"another's file, sticky world-writable", 01777, S_IFREG | 0644, other, true},
      {"another's directory, world-writable", 0777, S_IFDIR | 0755, other, true},
      {"another's file, only the owner writes", 0755, S_IFREG | 0644, other, false},
      {"the run's own file", 02775, S_IFREG | 0644, self, false},
      {"the directory owner's file", 02775, S_IFREG | 0644, owner, false},
      {"root's file", 01777, S_IFREG | 0644, 0, false},
  };
  for (const SteeringCase& c : kCases) {
    struct stat directory {};
    directory.st_mode = S_IFDIR | c.directoryMode;
    directory.st_uid = owner;
    struct stat file {};
    file.st_mode = c.fileMode;
    file.st_nlink = 1;
    file.st_uid = c.fileOwner;
    EXPECT_EQ(SteeringFileRefused(&directory, file), c.refused) << c.name;
    // Without the directory: only the run's own and root's are sure.
    EXPECT_EQ(SteeringFileRefused(nullptr, file), c.fileOwner != self && c.fileOwner != 0) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
