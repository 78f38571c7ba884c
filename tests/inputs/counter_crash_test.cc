// A run killed at any of its file-system writes never leaves the counter
// file empty or unreadable: it holds the old value or the new one.
//
// The run goes under strace, which kills it (as a power cut would) on entry
// to the n-th call of one writing system call, before the call is made.
// strace counts each system call on its own, so every kind is tried in turn
// with n = 1, 2, ... until a run gets through; together they stop the run
// before each of its writes and cuts. This works on the program as built,
// static or not.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <string>

#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

// The counter as the program reads it: leading blanks, an optional sign and
// digits; -1 when the file holds no number.
long CounterIn(const std::string& bytes) {
  std::size_t i = bytes.find_first_not_of(' ');
  if (i == std::string::npos) return -1;
  bool negative = bytes[i] == '-';
  if (negative) ++i;
  if (i >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[i]))) return -1;
  long value = 0;
  while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i]))) {
    value = value * 10 + (bytes[i++] - '0');
  }
  return negative ? -value : value;
}

std::string QuoteFile(int records) {
  std::string bytes;
  for (int i = 1; i <= records; ++i) bytes += "Quotation " + std::to_string(i) + "\r\n";
  return bytes;
}

// The system calls that change a file's bytes or length. The file layer
// uses write and ftruncate; the others are here so that a change of call
// cannot slip past the test.
constexpr const char* kWritingCalls[] = {"write", "writev", "pwrite64", "ftruncate"};

struct CrashCase {
  const char* name;
  const char* oldCounter;
  int records;
  long oldValue;
  long newValue;
};

TEST(CounterCrashTest, EveryKillPointLeavesTheOldOrTheNewValue) {
  ASSERT_TRUE(OnPath("strace")) << "strace is not installed (apt-get install strace): "
                                   "the crash test needs it to kill the runs";
  static const CrashCase kCases[] = {
      {"new value shorter", " 10 \r\n", 3, 10, 2},
      {"new value longer", " 9 \r\n", 10, 9, 10},
  };
  for (const CrashCase& c : kCases) {
    int killPoints = 0;
    bool killedBefore = false;  // a killed run left the old value
    bool killedAfter = false;   // a killed run left the new value
    std::string perCall;
    for (const char* call : kWritingCalls) {
      bool completed = false;
      int callKills = 0;
      for (int crashAt = 1; crashAt < 400 && !completed; ++crashAt) {
        const std::string where = std::string(c.name) + ", killed at " + call + " " + std::to_string(crashAt);
        ScratchDirectory directory;
        WriteFile("run.cfg", "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
        WriteFile("quotes.txt", QuoteFile(c.records));
        WriteFile("quote1.num", c.oldCounter);
        // LeakSanitizer cannot work in a process that is already traced.
        RunResult result = RunCommandLine(
            {"strace", "-f", "-o", "/dev/null", "-e", std::string("trace=") + call, "-e",
             std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(crashAt), DICTUMIX_BINARY,
             "run.cfg"},
            {"ASAN_OPTIONS=detect_leaks=0"});
        const long value = CounterIn(ReadFile("quote1.num"));
        EXPECT_TRUE(value == c.oldValue || value == c.newValue)
            << where << ": quote1.num holds " << Escaped(ReadFile("quote1.num"));
        if (result.exitStatus == 128 + SIGKILL) {
          ++callKills;
          killedBefore = killedBefore || value == c.oldValue;
          killedAfter = killedAfter || value == c.newValue;
        } else {
          completed = true;
          EXPECT_EQ(result.exitStatus, 0) << where << ": " << Escaped(result.output);
          EXPECT_EQ(value, c.newValue) << where << ": the run was not killed";
        }
      }
      EXPECT_TRUE(completed) << c.name << ": no run got past every " << call;
      killPoints += callKills;
      perCall += std::string(" ") + call + " " + std::to_string(callKills);
    }
    EXPECT_GT(killPoints, 3) << c.name << ": strace did not stop the run's writes (kills:" << perCall << ")";
    EXPECT_TRUE(killedBefore && killedAfter)
        << c.name << ": the kills did not fall both before and after the counter was written";
  }
}

}  // namespace
}  // namespace dictumix::testing
