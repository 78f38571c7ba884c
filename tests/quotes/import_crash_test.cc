// import -o never loses a quote file: an error injected at any cut, write,
// close or look at the name, a kill at any system call or memory running
// out leaves every name of the output file byte for byte the old file, or
// the complete new one (only on success), and nothing beside it but, after
// a kill, one temporary file. Written in place (other hard links), the new
// file goes over the old one all or nothing; shorter than the old one, it
// is refused, as a kill between its write and its cut would tear it.
//
// The runs go under strace, which fails the n-th call of one system call
// (or kills the run on entry to it), n = 1, 2, ... until a run gets
// through, as tests/inputs/counter_crash_test.cc does for dictumix.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/quotes/quotes_run.h"
#include "tests/support/strace_log.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::Escaped;
using dictumix::testing::CallsIn;
using dictumix::testing::Injecting;
using dictumix::testing::KillAtEachChangingCall;
using dictumix::testing::OnPath;
using dictumix::testing::ReadFile;
using dictumix::testing::RunCommandLine;
using dictumix::testing::RunResult;
using dictumix::testing::ScratchDirectory;
using dictumix::testing::WriteFile;

constexpr char kInput[] = "Know thyself.\n-- Delphi\n%\nThe only way to have a friend is to be one.\n"
                          "-- Ralph Waldo Emerson\n%\nShort.\n";
const std::string kLongOld = std::string(3000, 'o') + "\r\n";
constexpr char kShortOld[] = "old\r\n";

// What the name out.qf finds before the import.
struct Layout {
  const char* name;
  std::string old;          // the old file's bytes
  const char* second;       // a second name: a hard link to it, or the target of the link out.qf
  bool symbolicLink;        // out.qf is a symbolic link to `second`
  bool refused;             // import must refuse it: written in place, the new file is shorter
};

const Layout kLayouts[] = {
    {"one name, replaced whole", kLongOld, nullptr, false, false},
    {"hard-linked, longer new file written in place", kShortOld, "link.qf", false, false},
    {"hard-linked, shorter new file refused", kLongOld, "link.qf", false, true},
    {"symbolic link, its target replaced", kLongOld, "target.qf", true, false},
};

void LayOut(const Layout& layout) {
  WriteFile("in.txt", kInput);
  if (layout.symbolicLink) {
    WriteFile(layout.second, layout.old);
    ASSERT_EQ(symlink(layout.second, "out.qf"), 0);
    return;
  }
  WriteFile("out.qf", layout.old);
  if (layout.second != nullptr) {
    ASSERT_EQ(link("out.qf", layout.second), 0);
  }
}

// The complete new quote file.
std::string NewQuoteFile() {
  ScratchDirectory directory;
  WriteFile("in.txt", kInput);
  return testing::RunQuotes({"import", "in.txt"}).output;
}

// What is wrong in the current directory after a run that ended with
// `status` ("" when nothing): every name holds the old file, or the new one
// exactly when the run succeeded (either after a kill), the names are still
// what they were, and nothing else is there but the trace and, after a
// kill, one temporary file.
std::string Wrong(const Layout& layout, const std::string& fresh, const RunResult& run) {
  const bool killed = run.exitStatus == 128 + SIGKILL;
  std::vector<std::string> names = {"out.qf"};
  if (layout.second != nullptr) names.emplace_back(layout.second);
  if (layout.symbolicLink) names.erase(names.begin());
  const std::string held = ReadFile(names.front());
  std::string wrong;
  for (const std::string& name : names) {
    if (ReadFile(name) != held) wrong += " " + name + " differs from " + names.front() + ";";
  }
  if (killed ? held != layout.old && held != fresh : held != (run.exitStatus == 0 ? fresh : layout.old)) {
    wrong += " exit " + std::to_string(run.exitStatus) + " with " + Escaped(held.substr(0, 80)) + ";";
  }
  if (layout.refused && held != layout.old) wrong += " not refused;";
  if (!killed && run.exitStatus != 0 && run.exitStatus != 1) wrong += " exit " + std::to_string(run.exitStatus) + ";";
  struct stat first {};
  struct stat second {};
  if (lstat("out.qf", &first) != 0 || S_ISLNK(first.st_mode) != layout.symbolicLink) wrong += " out.qf changed kind;";
  if (layout.second != nullptr && !layout.symbolicLink &&
      (stat(layout.second, &second) != 0 || second.st_ino != first.st_ino)) {
    wrong += " the hard link is broken;";
  }
  int temporary = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name == "in.txt" || name == "out.qf" || name == "trace.log" ||
        (layout.second != nullptr && name == layout.second)) {
      continue;
    }
    if (!(killed && name.rfind(".dictumix-", 0) == 0 && ++temporary == 1)) wrong += " " + name + " left;";
  }
  return wrong;
}

// The import of in.txt into out.qf.
std::vector<std::string> Import() { return {testing::QuotesBinary(), "import", "-o", "out.qf", "in.txt"}; }

std::vector<std::string> Traced(const std::string& call, const std::string& action, int when) {
  return Injecting(call, action, when, Import(), "trace.log");
}

// How many times `call` is made before the program opens its input: by
// the dynamic loader and a sanitizer's start-up, whose failures are theirs.
int CallsBeforeTheProgram(const std::string& call) {
  ScratchDirectory directory;
  LayOut(kLayouts[0]);
  RunCommandLine({"strace", "-f", "-o", "trace.log", "-e", "trace=openat," + call, testing::QuotesBinary(), "import",
                  "-o", "out.qf", "in.txt"},
                 {"ASAN_OPTIONS=detect_leaks=0"});
  std::istringstream lines(ReadFile("trace.log"));
  std::string line;
  int before = 0;
  while (std::getline(lines, line) && line.find("\"in.txt\"") == std::string::npos) {
    if (line.find(" " + call + "(") != std::string::npos) ++before;
  }
  return before;
}

// Each call of `calls` failed in turn with `error` at its 1st, 2nd, ...
// making after the program's start, until a run makes no more of it, in
// every layout.
void FailEachCall(const std::vector<std::string>& calls, const std::string& error) {
  const std::string fresh = NewQuoteFile();
  for (const std::string& call : calls) {
    const int before = CallsBeforeTheProgram(call);
    for (const Layout& layout : kLayouts) {
      bool through = false;
      for (int n = before + 1; n <= before + 60 && !through; ++n) {
        ScratchDirectory directory;
        LayOut(layout);
        const RunResult run = RunCommandLine(Traced(call, "error=" + error, n), {"ASAN_OPTIONS=detect_leaks=0"});
        through = ReadFile("trace.log").find("(INJECTED)") == std::string::npos;
        EXPECT_EQ(Wrong(layout, fresh, run), "")
            << layout.name << ", " << error << " at " << call << " " << n << ": " << run.errors;
        if (through) {
          EXPECT_EQ(run.exitStatus, layout.refused ? 1 : 0) << layout.name << ": " << run.errors;
        }
      }
      EXPECT_TRUE(through) << layout.name << ": no run got past every " << call;
    }
  }
}

TEST(ImportCrashTest, AnErrorAtAnyCutWriteOrCloseLeavesTheOldFileOrTheNewOne) {
  if (!OnPath("strace")) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
  FailEachCall({"ftruncate", "write", "pwrite64", "pread64", "close", "rename", "linkat", "fchmod"}, "EIO");
  FailEachCall({"write", "pwrite64"}, "ENOSPC");
}

// A look at the name that fails is a failure, never a name without a file:
// no link is replaced by a file, no mode or hard link lost.
TEST(ImportCrashTest, AFailedLookAtTheNameIsAFailure) {
  if (!OnPath("strace")) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
  FailEachCall({"newfstatat", "readlink"}, "EIO");
  FailEachCall({"newfstatat"}, "EACCES");
}

TEST(ImportCrashTest, AKillAtAnyCallLeavesTheOldFileOrTheNewOne) {
  if (!OnPath("strace")) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
  const std::string fresh = NewQuoteFile();
  for (const Layout& layout : kLayouts) {
    std::map<std::string, int> calls;
    {
      ScratchDirectory reference;
      LayOut(layout);
      std::vector<std::string> traced = {"strace", "-f", "-o", "trace.log"};
      for (const std::string& word : Import()) traced.push_back(word);
      const RunResult run = RunCommandLine(traced, {"ASAN_OPTIONS=detect_leaks=0"});
      ASSERT_EQ(run.exitStatus, layout.refused ? 1 : 0) << layout.name << ": " << run.errors;
      calls = CallsIn(ReadFile("trace.log"));
    }
    int kills = 0;
    bool killedOld = false;
    bool killedNew = false;
    KillAtEachChangingCall(
        calls, Import(), [&] { LayOut(layout); },
        [&](const RunResult& run, const std::string& killedAt) {
          EXPECT_EQ(Wrong(layout, fresh, run), "") << layout.name << ", " << killedAt;
          if (run.exitStatus != 128 + SIGKILL) return;
          ++kills;
          const std::string held = ReadFile(layout.symbolicLink ? layout.second : "out.qf");
          killedOld = killedOld || held == layout.old;
          killedNew = killedNew || held == fresh;
        },
        layout.name);
    EXPECT_GT(kills, 5) << layout.name << ": strace did not stop the run's calls";
    EXPECT_TRUE(killedOld) << layout.name << ": no kill fell before the new file was in place";
    if (!layout.refused) {
      EXPECT_TRUE(killedNew) << layout.name << ": no kill fell after the new file was in place";
    }
  }
}

// Memory running out is a message and exit 1, the old file as it was: a
// hard-linked output gathers the whole new file.
TEST(ImportCrashTest, MemoryRunningOutLeavesTheOldFile) {
#if defined(DICTUMIX_SANITIZED)
  GTEST_SKIP() << "the sanitizers' runtime cannot start under a small address-space limit";
#endif
  ScratchDirectory directory;
  constexpr char kLimit[] = "--as=4194304";
  WriteFile("tiny.txt", "Tiny.\n");
  const RunResult tiny = RunCommandLine({"prlimit", kLimit, "--", testing::QuotesBinary(), "import", "tiny.txt"});
  if (tiny.exitStatus != 0) GTEST_SKIP() << "the program does not start under " << kLimit << " as built here";
  std::string many;
  for (int i = 0; i < 40000; ++i) many += "Quotation number " + std::to_string(i) + " of very many, to take room.\n%\n";
  WriteFile("in.txt", many);
  WriteFile("out.qf", kShortOld);
  ASSERT_EQ(link("out.qf", "link.qf"), 0);
  const RunResult run =
      RunCommandLine({"prlimit", kLimit, "--", testing::QuotesBinary(), "import", "-o", "out.qf", "in.txt"});
  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  EXPECT_EQ(run.errors, "dictumix-quotes: out of memory\n");
  EXPECT_EQ(ReadFile("out.qf"), kShortOld);
  EXPECT_EQ(ReadFile("link.qf"), kShortOld);
}

}  // namespace
}  // namespace dictumix::quotes
