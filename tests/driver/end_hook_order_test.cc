// The ends write the counter file out and close it before they give up its
// lock, so a run waiting for the lock reads the new counter, never the old
// one or a half-written file.
//
// The run goes under strace, which logs the descriptors' files: the log
// shows the order of the writes to the counter file, its close and the close
// that drops the lock, without any timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

constexpr std::string_view kCounterPath = "/quote1.num>";

// One logged system call on a descriptor of the counter file.
struct CounterCall {
  std::string name;  // the system call
  int descriptor;    // its descriptor, or the one it returned for openat
  std::string line;  // the whole log line, for the messages
};

// The calls of `log` (strace -y output) that name the counter file.
std::vector<CounterCall> CounterCalls(const std::string& log) {
  std::vector<CounterCall> calls;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(kCounterPath) == std::string::npos) continue;
    // Each line is the process id, blanks, then the call.
    const std::size_t open = line.find('(');
    const std::size_t start = line.find_first_not_of(' ', line.find(' '));
    if (open == std::string::npos || start == std::string::npos || start > open) continue;
    CounterCall call{line.substr(start, open - start), -1, line};
    if (call.name == "openat") {
      const std::size_t result = line.rfind("= ");
      if (result != std::string::npos) call.descriptor = std::atoi(line.c_str() + result + 2);
    } else {
      call.descriptor = std::atoi(line.c_str() + open + 1);
    }
    calls.push_back(call);
  }
  return calls;
}

struct EndCase {
  const char* name;
  const char* header;  // configuration lines 1 and 2
  int exitStatus;
};

void PrintTo(const EndCase& row, std::ostream* out) { *out << row.name; }

class EndHookOrderTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndHookOrderTest, TheCounterFileIsWrittenAndClosedBeforeItsLockIsGivenUp) {
  ASSERT_TRUE(OnPath("strace")) << "strace is not installed (apt-get install strace)";
  ScratchDirectory directory;
  WriteFile("run.cfg", std::string(GetParam().header) + "run.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
  WriteFile("quotes.txt", "A\r\nB\r\nC\r\n");
  WriteFile("quote1.num", " 1 \r\n");
  // LeakSanitizer cannot work in a process that is already traced.
  const RunResult result = RunCommandLine({"strace", "-f", "-y", "-o", "trace.log", "-e",
                                           "trace=openat,flock,write,pwrite64,ftruncate,close", DICTUMIX_BINARY,
                                           "run.cfg"},
                                          {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(result.exitStatus, GetParam().exitStatus) << Escaped(result.output);
  ASSERT_EQ(ReadFile("quote1.num"), " 2 \r\n");

  const std::vector<CounterCall> calls = CounterCalls(ReadFile("trace.log"));
  // The descriptors holding the counter's lock at each call: from a
  // granted exclusive flock to the close of that descriptor. The run may
  // take and give up the lock more than once.
  std::vector<int> locks;
  bool everLocked = false;
  bool lockDropped = false;
  // Every write-out of the counter and the close of its descriptor come
  // while the lock is held.
  int writes = 0;
  std::vector<int> writers;
  for (const CounterCall& call : calls) {
    const auto held = std::find(locks.begin(), locks.end(), call.descriptor);
    if (call.name == "flock" && call.line.find("LOCK_EX") != std::string::npos &&
        call.line.find(") = 0") != std::string::npos) {
      locks.push_back(call.descriptor);
      everLocked = true;
      continue;
    }
    if (call.name == "close" && held != locks.end()) {
      locks.erase(held);
      lockDropped = true;
      continue;
    }
    const bool writing = call.name == "write" || call.name == "pwrite64" || call.name == "ftruncate";
    const bool writerOpened = call.name == "openat" && (call.line.find("O_WRONLY") != std::string::npos ||
                                                        call.line.find("O_RDWR") != std::string::npos);
    const bool writerClosed =
        call.name == "close" && std::find(writers.begin(), writers.end(), call.descriptor) != writers.end();
    if (writerOpened) writers.push_back(call.descriptor);
    if (writing) ++writes;
    if (writing || writerClosed) {
      EXPECT_FALSE(locks.empty()) << "without the lock: " << call.line;
    }
  }
  ASSERT_TRUE(everLocked) << "the run never locked the counter file";
  EXPECT_TRUE(lockDropped) << "the lock's descriptor was never closed";
  EXPECT_TRUE(locks.empty()) << "the lock was still held at the end";
  EXPECT_GT(writes, 0) << "the counter file was never written";
  EXPECT_FALSE(writers.empty()) << "the counter file was never opened for writing";
}

// The regular end, and the failure end of a run that fails after the
// selection (a header of 40 and 36 characters is too wide); in both the
// counter is stored, and the lock given up, right after the selection.
INSTANTIATE_TEST_SUITE_P(
    Ends, EndHookOrderTest,
    ::testing::Values(EndCase{"RegularEnd", "Left\r\nRight\r\n", 0},
                      EndCase{"FailureEnd", "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\r\nRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\r\n", 5}),
    [](const ::testing::TestParamInfo<EndCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dictumix::testing
