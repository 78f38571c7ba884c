#include "runtime/end/diagnostic_stream.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace dictumix {
namespace {

TEST(DiagnosticStreamTest, WritesEveryLineWhole) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  DiagnosticStream stream(ends[1]);
  const std::string line = "dictumix: quotes.txt: No such file or directory\n";
  stream.Write(line);
  stream.Write(line);
  close(ends[1]);
  std::string read;
  char block[256];
  ssize_t n;
  while ((n = ::read(ends[0], block, sizeof block)) > 0) read.append(block, static_cast<std::size_t>(n));
  close(ends[0]);
  EXPECT_EQ(read, line + line);
}

// With SIGPIPE at its default, a write to a pipe without a reader would end
// the process; the stream gives the line up and the process goes on.
TEST(DiagnosticStreamTest, AStandardErrorWithoutAReaderNeitherEndsTheProcessNorRaises) {
  struct sigaction before {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ASSERT_EQ(sigaction(SIGPIPE, &byDefault, &before), 0);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  DiagnosticStream stream(ends[1]);
  EXPECT_NO_THROW(stream.Write("dictumix: lost\n"));
  close(ends[1]);
  sigaction(SIGPIPE, &before, nullptr);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "a SIGPIPE was left pending";
}

TEST(DiagnosticStreamTest, AClosedStandardErrorIsGivenUpSilently) {
  DiagnosticStream stream(-1);
  EXPECT_NO_THROW(stream.Write("dictumix: nowhere\n"));
}

}  // namespace
}  // namespace dictumix
