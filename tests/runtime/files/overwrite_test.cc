// Writing over a regular file in place, all or nothing: a size limit
// refuses the write whole, a full disk has the part taken put back, and a
// write taken whole can be taken back.
#include "runtime/files/overwrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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

// A file-size limit lets the write through whole or not at all: never the
// part below the limit, as the system alone would write.
TEST(OverwriteTest, AFileSizeLimitLetsTheWriteThroughWholeOrNotAtAll) {
  struct LimitCase {
    const char* name;
    std::string old;
    std::string written;
    rlim_t limit;
    int error;
    std::string left;
  };
  const LimitCase kCases[] = {
      {"counter 9, limit 2", "9\n", " 10 \r\n", 2, EFBIG, "9\n"},
      {"counter 99, limit 3", "99\n", " 100 \r\n", 3, EFBIG, "99\n"},
      {"counter 9, limit 1", "9\n", " 10 \r\n", 1, EFBIG, "9\n"},
      {"limit 0", "old", "new", 0, EFBIG, "old"},
      {"limit at the write's end", "9\n", " 10 \r\n", 6, 0, " 10 \r\n"},
      {"within the old bytes", " 100 \r\n", " 2 \r\n", 5, 0, " 2 \r\n\r\n"},
  };
  for (const LimitCase& c : kCases) {
    testing::ScratchDirectory scratch;
    WriteFile("quote1.num", c.old);
    const int status = InChild([&c] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 255;
      const int fd = open("quote1.num", O_RDWR);
      if (fd < 0) return 254;
      return Overwrite().Write(fd, 0, c.written);
    });
    EXPECT_EQ(status, c.error) << c.name;
    EXPECT_EQ(ReadFile("quote1.num"), c.left) << c.name;
  }
}

// On a full disk the system takes the write only in part: the old bytes
// come back, and the file its old length. A small file system of the
// child's own, in a mount namespace of its own.
TEST(OverwriteTest, AWriteTakenInPartOnAFullDiskIsPutBack) {
  testing::ScratchDirectory scratch;
  const std::string old(4096, 'o');
  const std::string written(3 * 4096, 'n');
  const int status = InChild([&] {
    if (!testing::MountSmallDisk("disk", "64k")) return testing::kNoSmallDisk;
    WriteFile("disk/file", old);
    testing::FillDisk("disk");
    const int fd = open("disk/file", O_RDWR);
    const int error = Overwrite().Write(fd, 0, written);
    close(fd);
    if (error != ENOSPC) return 1;
    return ReadFile("disk/file") == old ? 0 : 2;
  });
  if (status == testing::kNoSmallDisk) GTEST_SKIP() << testing::kNoSmallDiskHere;
  EXPECT_EQ(status, 0) << "1: not refused with ENOSPC; 2: the old bytes are not back";
}

// Undo puts back the bytes and the length the file had before the last
// write, shorter or longer than the new bytes; a descriptor open for
// writing only cannot read its old bytes, and Undo then leaves the new ones,
// unless the file's bytes were given, read before, which are then put back.
TEST(OverwriteTest, UndoPutsBackTheOldBytesAndLength) {
  struct UndoCase {
    const char* name;
    std::string old;
    off_t offset;
    std::string written;
    int flags;
    std::string after;
    std::string undone;
    bool given = false;  // the file's old bytes are given to the write
  };
  const UndoCase kCases[] = {
      {"new bytes past the old end", "abc", 0, "0123456789", O_RDWR, "0123456789", "abc"},
      {"new bytes within the old ones", "abcdefgh", 2, "XY", O_RDWR, "abXYefgh", "abcdefgh"},
      {"from the old end on", "abc", 3, "def", O_RDWR, "abcdef", "abc"},
      {"open for writing only", "abc", 0, "xyz!", O_WRONLY, "xyz!", "xyz!"},
      {"given, past the old end", "abc", 0, "0123456789", O_RDWR, "0123456789", "abc", true},
      {"given, within the old ones", "abcdefgh", 2, "XY", O_RDWR, "abXYefgh", "abcdefgh", true},
      {"given, from the old end on", "abc", 3, "def", O_RDWR, "abcdef", "abc", true},
      {"given, open for writing only", "abc", 0, "xyz!", O_WRONLY, "xyz!", "abc", true},
  };
  for (const UndoCase& c : kCases) {
    testing::ScratchDirectory scratch;
    WriteFile("display.ans", c.old);
    const int fd = open("display.ans", c.flags);
    ASSERT_GE(fd, 0) << c.name;
    Overwrite overwrite;
    EXPECT_EQ(overwrite.Write(fd, c.offset, c.written, c.given ? &c.old : nullptr), 0) << c.name;
    EXPECT_EQ(ReadFile("display.ans"), c.after) << c.name;
    EXPECT_EQ(overwrite.Undo(), 0) << c.name;
    EXPECT_EQ(ReadFile("display.ans"), c.undone) << c.name;
    // Taken back once only.
    EXPECT_EQ(overwrite.Undo(), 0) << c.name;
    EXPECT_EQ(ReadFile("display.ans"), c.undone) << c.name;
    close(fd);
  }
}

}  // namespace
}  // namespace dictumix
