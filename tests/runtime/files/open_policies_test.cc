// What the table's opens do with a name, whatever it turns out to be.
#include "runtime/files/open_policies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

constexpr FailureLocation kWhere{0x0A, 0x0010};
const FailureSubject kSubject{.name = "file", .role = "the file of the test"};

// The failure number an open raises, 0 when it opens (the descriptor closed).
template <typename Open>
int FailureOfOpen(Open open) {
  return FailureOf([&] {
    const int fd = open();
    if (fd >= 0) close(fd);
  });
}

TEST(OpenPoliciesTest, ReadingRefusesADirectoryAndAFifoWithoutAWriter) {
  ScratchDirectory directory;
  WriteFile("plain", "bytes");
  ASSERT_EQ(mkdir("folder", 0755), 0);
  ASSERT_EQ(mkfifo("lonely", 0600), 0);
  struct stat status {};
  EXPECT_EQ(FailureOfOpen([&] { return OpenToRead("plain", kWhere, kSubject, status); }), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(FailureOfOpen([&] { return OpenToRead("folder", kWhere, kSubject, status); }), 75);
  EXPECT_EQ(FailureOfOpen([&] { return OpenToRead("lonely", kWhere, kSubject, status); }), 24);
  EXPECT_EQ(FailureOfOpen([&] { return OpenToRead("missing", kWhere, kSubject, status); }), 53);
}

TEST(OpenPoliciesTest, WritingNeverCutsAndOpensARegularFileForReadingToo) {
  ScratchDirectory directory;
  WriteFile("old", "old bytes");
  struct stat status {};
  ASSERT_EQ(stat("old", &status), 0);
  const int fd = OpenToWrite("old", /*existing=*/true, /*create=*/true, kWhere, kSubject, status, nullptr);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadFile("old"), "old bytes");
  char byte = 0;
  EXPECT_EQ(pread(fd, &byte, 1, 0), 1) << "not open for reading";
  close(fd);
  // A missing name is made only when asked; otherwise -1 with ENOENT.
  struct stat none {};
  errno = 0;
  EXPECT_EQ(OpenToWrite("new", false, /*create=*/false, kWhere, kSubject, none, nullptr), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(FileExists("new"));
  const int made = OpenToWrite("new", false, /*create=*/true, kWhere, kSubject, none, nullptr);
  EXPECT_GE(made, 0);
  if (made >= 0) close(made);
  EXPECT_TRUE(FileExists("new"));
  ASSERT_EQ(mkfifo("lonely", 0600), 0);
  EXPECT_EQ(FailureOfOpen([&] { return OpenToWrite("lonely", false, true, kWhere, kSubject, none, nullptr); }), 24);
}

}  // namespace
}  // namespace dictumix::testing
