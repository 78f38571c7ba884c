/*
 * Checks WriteAll against real descriptors: a regular file must end up holding every byte, and a
 * write that fails must return false with errno still telling the cause.
 */
#include "quotes/quote_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

TEST(WriteAllTest, WritesEveryByteOrSaysWhy) {
  dictumix::testing::ScratchDirectory directory;
  const std::string bytes(200000, 'q');
  const int fd = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WriteAll(fd, bytes));
  close(fd);
  EXPECT_EQ(dictumix::testing::ReadFile("out"), bytes);
  // A device that is always full, and a descriptor that cannot be written.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // Cleared first, so that the ENOSPC checked below comes from this call and not from an earlier
  // one.
  errno = 0;
  EXPECT_FALSE(WriteAll(full, "x"));
  EXPECT_EQ(errno, ENOSPC);
  close(full);
  const int reading = open("out", O_RDONLY);
  errno = 0;
  EXPECT_FALSE(WriteAll(reading, "x"));
  EXPECT_EQ(errno, EBADF);
  close(reading);
}

}  // namespace
}  // namespace dictumix::quotes
