#include "quotes/messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace dictumix::quotes {
namespace {

// What `fd`'s read end holds once its write end is closed.
std::string Drain(int fd) {
  std::string bytes;
  char block[256];
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(got));
  return bytes;
}

// Every message is one line of the program's name and the text, escaped
// where it could drive a terminal, and all of them reach the descriptor
// in one piece, once.
TEST(MessagesTest, GathersLinesAndWritesThemOnce) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Messages messages;
  messages.Say("in.txt:3: left out");
  messages.Say(std::string("a\x1b[2Jb", 6));
  messages.Flush(ends[1]);
  messages.Flush(ends[1]);
  close(ends[1]);
  const std::string written = Drain(ends[0]);
  close(ends[0]);
  EXPECT_EQ(written, "dictumix-quotes: in.txt:3: left out\ndictumix-quotes: a\\x1B[2Jb\n");
}

}  // namespace
}  // namespace dictumix::quotes
