// A run killed at any of its file-system writes never leaves the counter
// file empty or unreadable: it holds the old value or the new one.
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

struct CrashCase {
  const char* name;
  const char* oldCounter;
  int records;
  long oldValue;
  long newValue;
};

TEST(CounterCrashTest, EveryKillPointLeavesTheOldOrTheNewValue) {
  static const CrashCase kCases[] = {
      {"new value shorter", " 10 \r\n", 3, 10, 2},
      {"new value longer", " 9 \r\n", 10, 9, 10},
  };
  for (const CrashCase& c : kCases) {
    bool completed = false;
    int killPoints = 0;
    for (int crashAt = 1; crashAt < 400 && !completed; ++crashAt) {
      ScratchDirectory directory;
      WriteFile("run.cfg", "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
      WriteFile("quotes.txt", QuoteFile(c.records));
      WriteFile("quote1.num", c.oldCounter);
      RunResult result = RunDictumix(
          {"run.cfg"}, {std::string("LD_PRELOAD=") + DICTUMIX_CRASH_SHIM,
                        "DICTUMIX_CRASH_AT=" + std::to_string(crashAt),
                        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
      long value = CounterIn(ReadFile("quote1.num"));
      EXPECT_TRUE(value == c.oldValue || value == c.newValue)
          << c.name << ", killed at write " << crashAt << ": quote1.num holds "
          << Escaped(ReadFile("quote1.num"));
      if (result.exitStatus == 128 + SIGKILL) {
        ++killPoints;
      } else {
        completed = true;
        EXPECT_EQ(result.exitStatus, 0) << c.name << Escaped(result.output);
        EXPECT_EQ(value, c.newValue) << c.name;
      }
    }
    EXPECT_TRUE(completed) << c.name;
    EXPECT_GT(killPoints, 3) << c.name << ": the shim did not see the run's writes";
  }
}

}  // namespace
}  // namespace dictumix::testing
