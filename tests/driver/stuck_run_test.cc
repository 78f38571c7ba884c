// A run held up after it has stored the counter (its output blocked, as a
// terminal stopped with Ctrl-S blocks it, or the run stopped as by Ctrl-Z)
// holds no other run up: the counter's lock covers the counter only.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

// Polls `event` every millisecond for up to `seconds`; true once it holds.
bool WaitFor(const std::function<bool()>& event, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (event()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The first field of /proc/PID/syscall: the number of the system call the
// process is blocked in, or -1.
long BlockedIn(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long call = -1;
  return file >> call ? call : -1;
}

// A pipe whose buffer is already full, so that the first write to its
// write end blocks until the test reads.
struct FullPipe {
  int readEnd = -1;
  int writeEnd = -1;
  FullPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    readEnd = ends[0];
    writeEnd = ends[1];
    fcntl(writeEnd, F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(writeEnd, block.data(), block.size()) > 0) {
    }
    fcntl(writeEnd, F_SETFL, 0);
  }
  ~FullPipe() {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
  }
  // Reads what is in the pipe until it is empty for now.
  void Drain() const {
    fcntl(readEnd, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    while (read(readEnd, buffer, sizeof buffer) > 0) {
    }
  }
};

struct StuckCase {
  const char* name;
  bool stopped;  // stopped on top of the blocked output
};

void PrintTo(const StuckCase& row, std::ostream* out) { *out << row.name; }

class StuckRunTest : public ::testing::TestWithParam<StuckCase> {};

TEST_P(StuckRunTest, ARunHeldUpAfterTheSelectionDoesNotDelayTheNext) {
  ScratchDirectory directory;
  WriteFile("run.cfg", "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
  WriteFile("quotes.txt", "A\r\nB\r\nC\r\n");
  WriteFile("quote1.num", " 1 \r\n");
  FullPipe output;
  ASSERT_GE(output.writeEnd, 0);
  const pid_t first = StartDictumix({"run.cfg"}, output.writeEnd);
  ASSERT_GT(first, 0);
  // The first run has stored its counter and is blocked writing its screen.
  ASSERT_TRUE(WaitFor([&] { return ReadFile("quote1.num") == " 2 \r\n" && BlockedIn(first) == SYS_write; }, 10))
      << "the first run never blocked on its output after the selection";
  if (GetParam().stopped) {
    // SIGSTOP stops the run as a SIGTSTP from its terminal does; SIGTSTP
    // itself is discarded when the test runs in an orphaned process group.
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    ASSERT_TRUE(WaitFor([&] { return ProcessState(first) == 'T'; }, 10)) << "the first run did not stop";
    output.Drain();
  }

  // The second run needs no more than its own time; 124 means it waited.
  const RunResult second = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, "run.cfg"});
  EXPECT_EQ(second.exitStatus, 0) << Escaped(second.output);
  EXPECT_EQ(ReadFile("quote1.num"), " 3 \r\n");
  EXPECT_NE(second.output.find("\xBA B "), std::string::npos) << Escaped(second.output);

  if (GetParam().stopped) kill(first, SIGCONT);
  std::thread drain([&] {
    while (ProcessState(first) != 'Z' && ProcessState(first) != '\0') {
      output.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(WaitForCommand(first), 0);
  drain.join();
  EXPECT_EQ(ReadFile("quote1.num"), " 3 \r\n");
}

INSTANTIATE_TEST_SUITE_P(Holds, StuckRunTest,
                         ::testing::Values(StuckCase{"OutputBlocked", false}, StuckCase{"Stopped", true}),
                         [](const ::testing::TestParamInfo<StuckCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dictumix::testing
