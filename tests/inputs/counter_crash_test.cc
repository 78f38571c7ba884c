// A run killed at any of its system calls never leaves a file torn: the
// counter file holds the old value or the new one, each display file the
// old bulletin or the new one, whole, and the directory holds nothing but
// the run's files and at most one temporary file of a replacement.
//
// The run goes under strace, which kills it (as a power cut would) on entry
// to the n-th call of one system call, before the call is made. strace
// counts each system call on its own, so every call the run makes that
// changes a file, a name or a descriptor (as a first, traced run shows) is
// tried in turn with n = 1, 2, ... until a run gets through. Nothing on
// disk changes between two such calls, so a kill at any other call leaves
// what a kill at the next of them leaves: together they stop the run at
// every state its files go through. This works on the program as built,
// static, dynamic or sanitized (whose start-up makes hundreds of other
// calls).
#include <gtest/gtest.h>

#include <cctype>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/strace_log.h"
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

// Old bulletins longer than the new ones, so that one written over in
// place would show an old tail.
const std::string kOldAnsi = std::string(3000, 'a') + "\r\n";
const std::string kOldPlain = std::string(3000, 'p') + "\r\n";

void LayOut(const char* counter, int records) {
  WriteFile("run.cfg", "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
  WriteFile("quotes.txt", QuoteFile(records));
  WriteFile("quote1.num", counter);
  WriteFile("run.ans", kOldAnsi);
  WriteFile("run.asc", kOldPlain);
}

// How often `call` is made in the strace log `log` before the run opens its
// configuration file: by the dynamic loader or a sanitizer's start-up,
// whose failures are theirs.
int CallsBeforeTheRun(const std::string& log, const std::string& call) {
  std::istringstream lines(log);
  std::string line;
  int before = 0;
  while (std::getline(lines, line) &&
         (line.find("execve(") != std::string::npos || line.find("\"run.cfg\"") == std::string::npos)) {
    if (line.find(" " + call + "(") != std::string::npos) ++before;
  }
  return before;
}

// What is wrong with the directory after a kill: a name that is neither a
// file of the run nor the one temporary file allowed; "" when nothing.
std::string StrayNames(const std::set<std::string>& others = {}) {
  static const std::set<std::string> kRunFiles = {"run.cfg", "quotes.txt", "quote1.num", "run.ans", "run.asc"};
  std::string stray;
  int temporary = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (kRunFiles.count(name) != 0 || others.count(name) != 0) continue;
    if (name.rfind(".dictumix-", 0) == 0 && ++temporary == 1) continue;
    stray += " " + name;
  }
  return stray;
}

struct CrashCase {
  const char* name;
  const char* oldCounter;
  int records;
  long oldValue;
  long newValue;
};

TEST(CounterCrashTest, EveryKillPointLeavesEachFileOldOrNewAndWhole) {
  ASSERT_TRUE(OnPath("strace")) << "strace is not installed (apt-get install strace): "
                                   "the crash test needs it to kill the runs";
  static const CrashCase kCases[] = {
      {"new value shorter", " 10 \r\n", 3, 10, 2},
      {"new value longer", " 9 \r\n", 10, 9, 10},
  };
  for (const CrashCase& c : kCases) {
    // The bulletin of a run that is not killed, and the calls it makes.
    std::string newAnsi;
    std::string newPlain;
    std::map<std::string, int> calls;
    {
      ScratchDirectory reference;
      LayOut(c.oldCounter, c.records);
      const RunResult result = RunCommandLine({"strace", "-f", "-o", "trace.log", DICTUMIX_BINARY, "run.cfg"},
                                              {"ASAN_OPTIONS=detect_leaks=0"});
      ASSERT_EQ(result.exitStatus, 0) << Escaped(result.output);
      newAnsi = ReadFile("run.ans");
      newPlain = ReadFile("run.asc");
      calls = CallsIn(ReadFile("trace.log"));
    }
    ASSERT_GT(newPlain.size(), 571u) << c.name;
    ASSERT_GT(calls.size(), 10u) << c.name << ": no calls logged";
    for (const char* needed : {"write", "renameat", "ftruncate"}) {
      EXPECT_GT(calls.count(needed), 0u) << c.name << ": the run makes no " << needed;
    }
    int killPoints = 0;
    bool killedBefore = false;  // a killed run left the old value
    bool killedAfter = false;   // a killed run left the new value
    bool ansiReplacedAlone = false;  // a kill fell between the two replacements
    KillAtEachChangingCall(
        calls, {DICTUMIX_BINARY, "run.cfg"}, [&] { LayOut(c.oldCounter, c.records); },
        [&](const RunResult& result, const std::string& killedAt) {
          const std::string where = std::string(c.name) + ", " + killedAt;
          const long value = CounterIn(ReadFile("quote1.num"));
          const std::string ansi = ReadFile("run.ans");
          const std::string plain = ReadFile("run.asc");
          EXPECT_TRUE(value == c.oldValue || value == c.newValue)
              << where << ": quote1.num holds " << Escaped(ReadFile("quote1.num"));
          EXPECT_TRUE(ansi == kOldAnsi || ansi == newAnsi) << where << ": run.ans holds " << Escaped(ansi);
          EXPECT_TRUE(plain == kOldPlain || plain == newPlain) << where << ": run.asc holds " << Escaped(plain);
          EXPECT_EQ(StrayNames(), "") << where;
          if (result.exitStatus == 128 + SIGKILL) {
            ++killPoints;
            killedBefore = killedBefore || value == c.oldValue;
            killedAfter = killedAfter || value == c.newValue;
            ansiReplacedAlone = ansiReplacedAlone || (ansi == newAnsi && plain == kOldPlain);
          } else {
            EXPECT_EQ(result.exitStatus, 0) << where << ": " << Escaped(result.output);
            EXPECT_EQ(value, c.newValue) << where << ": the run was not killed";
            EXPECT_EQ(ansi, newAnsi) << where;
            EXPECT_EQ(plain, newPlain) << where;
          }
        },
        c.name);
    EXPECT_GT(killPoints, 30) << c.name << ": strace did not stop the run's calls";
    EXPECT_TRUE(killedBefore && killedAfter)
        << c.name << ": the kills did not fall both before and after the counter was written";
    EXPECT_TRUE(ansiReplacedAlone) << c.name << ": no kill fell between the two replacements";
  }
}

// An error injected once at each close, cut and write-out of a run (as
// network file systems report a quota or a lost write at the close): a
// run that fails leaves both display files as they were, but for a failing
// standard output, which comes after them; one that fails before drawing
// leaves the counter with its old number, whole.
// The display files as they are laid out: replaced whole, or with other
// hard links, so that they are written in place.
struct DisplayLayout {
  const char* name;
  bool linked;
  bool missing = false;  // no display file before the run
};

void PrintTo(const DisplayLayout& row, std::ostream* out) { *out << row.name; }

class InjectedErrorTest : public ::testing::TestWithParam<DisplayLayout> {};

TEST_P(InjectedErrorTest, AnErrorAtAnyCloseCutOrWriteLeavesEveryFileAsItWas) {
  ASSERT_TRUE(OnPath("strace")) << "strace is not installed (apt-get install strace): "
                                   "the test needs it to inject the errors";
  static const CrashCase kCase{"new value shorter", " 10 \r\n", 3, 10, 2};
  const bool linked = GetParam().linked;
  const std::set<std::string> links = linked ? std::set<std::string>{"ans.link", "asc.link"} : std::set<std::string>{};
  const bool missing = GetParam().missing;
  const auto layOut = [&] {
    LayOut(kCase.oldCounter, kCase.records);
    if (linked && (link("run.ans", "ans.link") != 0 || link("run.asc", "asc.link") != 0)) ADD_FAILURE() << "no link";
    if (missing && (unlink("run.ans") != 0 || unlink("run.asc") != 0)) ADD_FAILURE() << "not removed";
  };
  // What a failed run leaves of a display file: its old bytes, or no file.
  const auto asItWas = [&](const char* name, const std::string& old) {
    return missing ? !FileExists(name) : ReadFile(name) == old;
  };
  std::string newAnsi;
  std::string newPlain;
  std::map<std::string, int> calls;
  std::string log;
  {
    ScratchDirectory reference;
    layOut();
    const RunResult result = RunCommandLine({"strace", "-f", "-o", "trace.log", DICTUMIX_BINARY, "run.cfg"},
                                            {"ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(result.exitStatus, 0) << Escaped(result.output);
    newAnsi = ReadFile("run.ans");
    newPlain = ReadFile("run.asc");
    log = ReadFile("trace.log");
    calls = CallsIn(log);
  }
  static const struct {
    const char* call;
    const char* error;
  } kInjections[] = {{"close", "EDQUOT"}, {"ftruncate", "EIO"}, {"write", "ENOSPC"}, {"pwrite64", "ENOSPC"}};
  int failed = 0;
  for (const auto& injection : kInjections) {
    const int count = calls[injection.call];
    EXPECT_GT(count, 0) << "the run makes no " << injection.call;
    for (int at = CallsBeforeTheRun(log, injection.call) + 1; at <= count; ++at) {
      const std::string where = std::string(injection.error) + " at " + injection.call + " " + std::to_string(at);
      ScratchDirectory directory;
      layOut();
      const RunResult result = RunCommandLine(
          {"strace", "-f", "-o", "/dev/null", "-e", std::string("trace=") + injection.call, "-e",
           std::string("inject=") + injection.call + ":error=" + injection.error + ":when=" + std::to_string(at),
           DICTUMIX_BINARY, "run.cfg"},
          {"ASAN_OPTIONS=detect_leaks=0"});
      // A sanitizer's runtime checks memory with writes of its own, and
      // stops at one that fails: its failure, not the run's.
      if (result.errors.find("SanitizerTool: CHECK failed") != std::string::npos) continue;
      const long value = CounterIn(ReadFile("quote1.num"));
      const std::string ansi = ReadFile("run.ans");
      const std::string plain = ReadFile("run.asc");
      const bool outputFailed = result.errors.find("standard output") != std::string::npos;
      const bool drawn = result.output.find("\xC9\xCD\xCD") != std::string::npos || outputFailed;
      EXPECT_EQ(StrayNames(links), "") << where;
      if (result.exitStatus == 0 || outputFailed) {
        EXPECT_EQ(value, kCase.newValue) << where << ": " << result.errors;
        EXPECT_TRUE(ansi == newAnsi) << where << ": run.ans is not the new bulletin; " << result.errors;
        EXPECT_TRUE(plain == newPlain) << where << ": run.asc is not the new bulletin; " << result.errors;
        continue;
      }
      ++failed;
      EXPECT_TRUE(asItWas("run.ans", kOldAnsi)) << where << ": run.ans changed; " << result.errors;
      EXPECT_TRUE(asItWas("run.asc", kOldPlain)) << where << ": run.asc changed; " << result.errors;
      EXPECT_EQ(value, drawn ? kCase.newValue : kCase.oldValue)
          << where << ": quote1.num holds " << Escaped(ReadFile("quote1.num")) << "; " << result.errors;
      if (!drawn) {
        EXPECT_EQ(ReadFile("quote1.num"), kCase.oldCounter) << where;
      }
    }
  }
  EXPECT_GT(failed, 5) << "the injected errors failed no run";
}

INSTANTIATE_TEST_SUITE_P(Layouts, InjectedErrorTest,
                         ::testing::Values(DisplayLayout{"ReplacedWhole", false}, DisplayLayout{"WrittenInPlace", true},
                                           DisplayLayout{"Missing", false, true}),
                         [](const ::testing::TestParamInfo<DisplayLayout>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dictumix::testing
