/*
 * Tests how lock holders are found from a lock table in the format of /proc/locks. Table-driven
 * cases feed single lines to ParseLockLine, which yields a process, device and inode or nothing.
 * LockHolders is then run on tables written by the test, where it must match the file, drop
 * repeats and stop at its limit. The last test forks a process that really holds a flock and looks
 * for it in the system's table, with two pipes keeping parent and child in step.
 */
#include "runtime/files/lock_holders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::ReadFile;
using testing::ScratchDirectory;
using testing::WriteFile;

// One table line and what parsing it must give. When held is false the test stops after finding no
// result, so pid, device and inode are placeholders there.
struct LockLineCase {
  const char* name;
  std::string line;
  bool held;
  std::string pid;
  dev_t device;
  ino_t inode;
};

// GoogleTest finds this by its name and prints the row's name for a parameter instead of its raw
// bytes.
void PrintTo(const LockLineCase& row, std::ostream* out) { *out << row.name; }

class ParseLockLineTest : public ::testing::TestWithParam<LockLineCase> {};

TEST_P(ParseLockLineTest, Parses) {
  const LockLineCase& c = GetParam();
  const std::optional<HeldLock> lock = ParseLockLine(c.line);
  ASSERT_EQ(lock.has_value(), c.held) << c.line;
  if (!lock) return;
  EXPECT_EQ(lock->pid, c.pid);
  EXPECT_EQ(lock->device, c.device);
  EXPECT_EQ(lock->inode, c.inode);
}

// Device numbers are hexadecimal and the inode is decimal: "103:1a:18446744073709551" must give
// major 0x103, minor 0x1a and that inode unchanged. The refused rows include a waiter ("->"),
// process numbers -1 and 0, and lines with a part missing.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseLockLineTest,
    ::testing::Values(
        LockLineCase{"Flock", "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF", true, "1234", makedev(0xfe, 0), 5678},
        LockLineCase{"PosixRange", "2: POSIX  ADVISORY  READ 99 08:01:123 0 100", true, "99", makedev(8, 1), 123},
        LockLineCase{"HexadecimalDevice", "12: FLOCK  ADVISORY  WRITE 7 103:1a:18446744073709551 0 EOF", true, "7",
                     makedev(0x103, 0x1a), 18446744073709551ULL},
        LockLineCase{"LeadingAndDoubledBlanks", "  3:  FLOCK   ADVISORY  READ   42   00:2c:9  0 EOF", true, "42",
                     makedev(0, 0x2c), 9},
        LockLineCase{"AWaiter", "1: -> FLOCK  ADVISORY  WRITE 4321 fe:00:5678 0 EOF", false, "", 0, 0},
        LockLineCase{"AnOpenFileDescriptionsLock", "4: OFDLCK ADVISORY  READ  -1 00:05:1234 0 EOF", false, "", 0, 0},
        LockLineCase{"ProcessZero", "5: FLOCK  ADVISORY  WRITE 0 fe:00:5678 0 EOF", false, "", 0, 0},
        LockLineCase{"NoDeviceAndInode", "6: FLOCK  ADVISORY  WRITE 1234 somewhere 0 EOF", false, "", 0, 0},
        LockLineCase{"NoInode", "8: FLOCK  ADVISORY  WRITE 1234 fe:00: 0 EOF", false, "", 0, 0},
        LockLineCase{"NoMinor", "9: FLOCK  ADVISORY  WRITE 1234 fe::5678 0 EOF", false, "", 0, 0},
        LockLineCase{"TooFewWords", "7: FLOCK ADVISORY WRITE 1234", false, "", 0, 0},
        LockLineCase{"Empty", "", false, "", 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// A lock table's line numbered `number`: a flock of `pid` on `file`, or
// with `arrow` "-> " a wait for one.
std::string LockLineOf(int number, const std::string& pid, const struct stat& file, const char* arrow = "") {
  // Written the way the parser reads it: major 8, minor 1 and inode 123 become "08:01:123".
  char place[64];
  std::snprintf(place, sizeof place, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  return std::to_string(number) + ": " + arrow + "FLOCK  ADVISORY  WRITE " + pid + " " + place + " 0 EOF\n";
}

TEST(LockHoldersTest, NamesEachHolderOfTheFileOnceAndNoMoreThanFour) {
  ScratchDirectory directory;
  WriteFile("locked", "x");
  WriteFile("other", "y");
  struct stat locked {};
  struct stat other {};
  ASSERT_EQ(stat("locked", &locked), 0);
  ASSERT_EQ(stat("other", &other), 0);
  const std::string self = std::to_string(getpid());
  std::string command = ReadFile("/proc/self/comm");
  ASSERT_FALSE(command.empty());
  command.pop_back();  // its newline
  const std::string gone = "999999999";  // above any process number the system gives
  WriteFile("table", LockLineOf(1, self, locked) +
                         LockLineOf(1, "4242", locked, "-> ") +  // a waiter holds nothing
                         LockLineOf(2, "4343", other) +          // another file's holder
                         "3: garbled line\n" +
                         LockLineOf(4, self, locked) +           // named once
                         LockLineOf(5, gone, locked));
  // Holders come in table order. The test's own process is alive, so its command follows in
  // parentheses; the number with no process behind it is named alone.
  EXPECT_EQ(LockHolders(locked, "table"),
            (std::vector<std::string>{"process " + self + " (" + command + ")", "process " + gone}));
  EXPECT_EQ(LockHolders(other, "table"), std::vector<std::string>{"process 4343"});

  std::string many;
  // Six different process numbers, 999999991 to 999999996, so that dropping repeats cannot shorten
  // the list and only the limit can.
  for (int i = 1; i <= 6; ++i) many += LockLineOf(i, std::to_string(999999990 + i), locked);
  WriteFile("many", many);
  EXPECT_EQ(LockHolders(locked, "many").size(), kMostLockHoldersNamed);
  // A table that cannot be opened gives an empty list, not a failure.
  EXPECT_TRUE(LockHolders(locked, "no such table").empty());
}

// The system's own table names a process that holds a lock on the file.
TEST(LockHoldersTest, TheSystemsTableNamesTheHolder) {
  ScratchDirectory directory;
  WriteFile("locked", "x");
  struct stat locked {};
  ASSERT_EQ(stat("locked", &locked), 0);
  // The child writes to ready once it has the lock; the parent closes release to let it go.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    prctl(PR_SET_NAME, "lockholder");
    const int fd = open("locked", O_RDONLY | O_CLOEXEC);
    // The byte is sent only after flock succeeds, so a parent that has read it knows the lock is
    // in the table.
    if (fd < 0 || flock(fd, LOCK_SH) != 0 || write(ready[1], "L", 1) != 1) _exit(1);
    char byte;
    // The child's own copy of the write end must go, or its read below would never see the end of
    // the pipe.
    close(release[1]);
    while (read(release[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  // With this copy closed, a child that exits early makes the read below return 0 instead of
  // blocking forever.
  close(ready[1]);
  close(release[0]);
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  const std::vector<std::string> holders = LockHolders(locked);
  // Closes the last write end: the child's read returns 0 and it exits, dropping the lock.
  close(release[1]);
  close(ready[0]);
  int status = 0;
  // Waiting for the exit comes before the final check, which expects the lock to be gone.
  waitpid(holder, &status, 0);
  EXPECT_EQ(holders, std::vector<std::string>{"process " + std::to_string(holder) + " (lockholder)"});
  EXPECT_TRUE(LockHolders(locked).empty()) << "the holder has gone";
}

}  // namespace
}  // namespace dictumix
