// A run started with some of its standard streams closed is a complete,
// correct run: no file of the run takes a standard stream's number.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

extern char** environ;

namespace dictumix::testing {
namespace {

constexpr char kConfig[] = "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\nBefore\r\nAfter\r\nSub\r\n";

void LayOut() {
  WriteFile("run.cfg", kConfig);
  WriteFile("quotes.txt", "First\xFESecond\r\nNext\r\n");
  WriteFile("quote1.num", " 1 \r\n");
}

// Runs the program on run.cfg with the descriptors `closed` closed and the
// others on /dev/null; its exit status.
int RunWithClosed(const std::vector<int>& closed) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) {
    bool isClosed = false;
    for (int c : closed) isClosed = isClosed || c == fd;
    if (isClosed) {
      posix_spawn_file_actions_addclose(&actions, fd);
    } else {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  std::vector<std::string> words{DICTUMIX_BINARY, "run.cfg"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? WaitForCommand(pid) : -1;
}

TEST(ClosedStreamsTest, ARunWithClosedStandardStreamsIsComplete) {
  std::string ansi;
  std::string plain;
  {
    ScratchDirectory reference;
    LayOut();
    ASSERT_EQ(RunWithClosed({}), 0);
    ansi = ReadFile("run.ans");
    plain = ReadFile("run.asc");
  }
  ASSERT_EQ(plain.size(), 571u + 81u * 2 + 6 + 5);
  struct ClosedCase {
    const char* name;
    std::vector<int> closed;
  };
  const ClosedCase kCases[] = {
      {"all three", {0, 1, 2}},
      {"input", {0}},
      {"output", {1}},
      {"error", {2}},
      {"output and error", {1, 2}},
  };
  for (const ClosedCase& c : kCases) {
    ScratchDirectory directory;
    LayOut();
    EXPECT_EQ(RunWithClosed(c.closed), 0) << c.name;
    EXPECT_EQ(Escaped(ReadFile("run.ans")), Escaped(ansi)) << c.name;
    EXPECT_EQ(Escaped(ReadFile("run.asc")), Escaped(plain)) << c.name;
    EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n") << c.name;
    EXPECT_EQ(ReadFile("run.cfg"), kConfig) << c.name;
  }
}

}  // namespace
}  // namespace dictumix::testing
