// A file's whole new contents written over it in place, all or nothing:
// new contents at least as long as the old ones are written, shorter ones
// and a file that cannot be read back are refused untouched, and a write
// that fails or that an ending signal meets leaves the old bytes.
#include "runtime/files/in_place_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/raised_failure.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::InChild;
using testing::ReadFile;
using testing::WriteFile;

TEST(InPlaceWriteTest, WritesContentsAtLeastAsLongAndRefusesTheRestUntouched) {
  struct Case {
    const char* name;
    std::string old;
    std::string written;
    int flags;
    InPlaceRefusal refusal;
    std::string left;
  };
  const Case kCases[] = {
      {"longer", "old\r\n", "new record\r\n", O_RDWR, InPlaceRefusal::kNone, "new record\r\n"},
      {"as long", "old\r\n", "new\r\n", O_RDWR, InPlaceRefusal::kNone, "new\r\n"},
      {"into an empty file", "", "new\r\n", O_RDWR, InPlaceRefusal::kNone, "new\r\n"},
      {"shorter", "old records\r\n", "new\r\n", O_RDWR, InPlaceRefusal::kShorter, "old records\r\n"},
      {"open for writing only", "old\r\n", "new record\r\n", O_WRONLY, InPlaceRefusal::kUnreadable, "old\r\n"},
  };
  for (const Case& c : kCases) {
    testing::ScratchDirectory scratch;
    WriteFile("quotes.txt", c.old);
    const int fd = open("quotes.txt", c.flags);
    ASSERT_GE(fd, 0) << c.name;
    const InPlaceWrite written = WriteWholeInPlace(fd, c.written);
    EXPECT_EQ(written.error, 0) << c.name;
    EXPECT_EQ(written.refusal, c.refusal) << c.name;
    EXPECT_EQ(ReadFile("quotes.txt"), c.left) << c.name;
    // The descriptor is closed either way.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << c.name;
  }
}

// An ending signal that comes while the write is held back from it has the
// old bytes and the old length put back before it takes effect.
TEST(InPlaceWriteTest, AnEndingSignalThatCameMeanwhilePutsTheOldFileBack) {
  testing::ScratchDirectory scratch;
  WriteFile("quotes.txt", "old\r\n");
  const int status = InChild([] {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&ending, signal);
    if (sigprocmask(SIG_BLOCK, &ending, nullptr) != 0 || raise(SIGTERM) != 0) return 98;
    const int fd = open("quotes.txt", O_RDWR);
    const InPlaceWrite written = WriteWholeInPlace(fd, "a new record\r\n");
    if (written.error != EINTR) return 1;
    return ReadFile("quotes.txt") == "old\r\n" ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: not EINTR; 2: the old file is not back";
}

// On a full disk the write is taken in part and put back.
TEST(InPlaceWriteTest, AFullDiskLeavesTheOldFile) {
  testing::ScratchDirectory scratch;
  const std::string old(4096, 'o');
  const int status = InChild([&] {
    if (!testing::MountSmallDisk("disk", "64k")) return testing::kNoSmallDisk;
    WriteFile("disk/quotes.txt", old);
    testing::FillDisk("disk");
    const InPlaceWrite written = WriteWholeInPlace(open("disk/quotes.txt", O_RDWR), std::string(3 * 4096, 'n'));
    if (written.error != ENOSPC) return 1;
    return ReadFile("disk/quotes.txt") == old ? 0 : 2;
  });
  if (status == testing::kNoSmallDisk) GTEST_SKIP() << testing::kNoSmallDiskHere;
  EXPECT_EQ(status, 0) << "1: not ENOSPC; 2: the old bytes are not back";
}

}  // namespace
}  // namespace dictumix
