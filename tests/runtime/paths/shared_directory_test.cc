// The shared-directory rule's judgement of one file in one directory.
#include "runtime/paths/shared_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace dictumix {
namespace {

constexpr uid_t kOther = 65534;

TEST(SharedDirectoryRefusesTest, JudgesLinksFifosDevicesAndHardLinksOfOthers) {
  const uid_t self = geteuid();
  const uid_t owner = self + 1000;  // a directory owner who is not the run's user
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

}  // namespace
}  // namespace dictumix
