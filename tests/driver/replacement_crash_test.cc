// On a file system that refuses unnamed files (O_TMPFILE), a run killed at
// any of its system calls leaves each display file with its old bulletin
// or its new one, whole, the counter old or new, and at most one
// .dictumix-* name in the directory (the run's directory of new files).
// The run is traced: every openat asking for an unnamed file is refused
// with EOPNOTSUPP, as such a file system refuses it, and the run is killed
// on entry to its n-th call that changes a file, a name or a descriptor,
// for every n until a run gets through.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/test_files.h"
#include "tests/support/traced_run.h"

namespace dictumix::testing {
namespace {

const std::set<long> kChangingCalls = {
    SYS_open,     SYS_openat,  SYS_close,  SYS_write,  SYS_pwrite64, SYS_ftruncate, SYS_rename,
    SYS_renameat, SYS_renameat2, SYS_unlink, SYS_unlinkat, SYS_link,   SYS_linkat,    SYS_fchown,
    SYS_fchmod,   SYS_flock,   SYS_mkdir,  SYS_mkdirat, SYS_rmdir,   SYS_dup2,      SYS_dup3};

const std::string kOldAnsi = std::string(3000, 'a') + "\r\n";
const std::string kOldPlain = std::string(3000, 'p') + "\r\n";

void LayOut() {
  WriteFile("run.cfg", "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
  WriteFile("quotes.txt", "Quotation 1\r\nQuotation 2\r\nQuotation 3\r\n");
  WriteFile("quote1.num", " 2 \r\n");
  WriteFile("run.ans", kOldAnsi);
  WriteFile("run.asc", kOldPlain);
}

// The run, O_TMPFILE refused, killed at its `killAt`-th changing call
// counted from the opening of its configuration (0: not killed); `changes`
// gets the number of changing calls it came to.
RunResult RunWithoutUnnamedFiles(int killAt, int& changes) {
  changes = 0;
  bool started = false;
  return RunTraced({DICTUMIX_BINARY, "run.cfg"}, [&](const CallEntry& call) {
    started = started || (call.number == SYS_openat && StringAt(call.pid, call.arguments[1]) == "run.cfg");
    if (started && kChangingCalls.count(call.number) != 0 && ++changes == killAt) {
      return CallFate{CallFate::kKilled};
    }
    if (call.number == SYS_openat && (call.arguments[2] & O_TMPFILE) == O_TMPFILE) {
      return CallFate{CallFate::kRefused, EOPNOTSUPP};
    }
    return CallFate{};
  }, {"ASAN_OPTIONS=detect_leaks=0"});
}

TEST(ReplacementCrashTest, WithoutUnnamedFilesAKillAnywhereLeavesAtMostOneTemporaryName) {
  std::string newAnsi;
  std::string newPlain;
  int changes = 0;
  {
    ScratchDirectory reference;
    LayOut();
    const RunResult result = RunWithoutUnnamedFiles(0, changes);
    ASSERT_EQ(result.exitStatus, 0) << Escaped(result.errors);
    newAnsi = ReadFile("run.ans");
    newPlain = ReadFile("run.asc");
    ASSERT_NE(newAnsi, kOldAnsi);
    EXPECT_TRUE(TemporaryFiles().empty());
  }
  ASSERT_GT(changes, 20) << "the trace saw too few calls";
  bool twoNewFilesAtOnce = false;  // a kill fell where both new files existed
  int kills = 0;
  for (int killAt = 1; killAt <= changes + 1; ++killAt) {
    SCOPED_TRACE("killed at changing call " + std::to_string(killAt));
    ScratchDirectory directory;
    LayOut();
    int seen = 0;
    const RunResult result = RunWithoutUnnamedFiles(killAt, seen);
    const std::string ansi = ReadFile("run.ans");
    const std::string plain = ReadFile("run.asc");
    const std::string counter = ReadFile("quote1.num");
    EXPECT_TRUE(ansi == kOldAnsi || ansi == newAnsi) << Escaped(ansi);
    EXPECT_TRUE(plain == kOldPlain || plain == newPlain) << Escaped(plain);
    EXPECT_TRUE(counter == " 2 \r\n" || counter == " 3 \r\n") << Escaped(counter);
    const auto temporary = TemporaryFiles();
    EXPECT_LE(temporary.size(), 1u);
    if (temporary.size() == 1 && std::filesystem::is_directory(temporary.front())) {
      std::size_t inside = 0;
      for (const auto& entry : std::filesystem::directory_iterator(temporary.front())) {
        static_cast<void>(entry);
        ++inside;
      }
      twoNewFilesAtOnce = twoNewFilesAtOnce || inside == 2;
    }
    if (result.exitStatus == 128 + SIGKILL) {
      ++kills;
    } else {
      EXPECT_EQ(result.exitStatus, 0) << Escaped(result.errors);
      EXPECT_EQ(ansi, newAnsi);
      EXPECT_EQ(plain, newPlain);
      EXPECT_TRUE(temporary.empty());
    }
  }
  EXPECT_GE(kills, changes - 1);
  EXPECT_TRUE(twoNewFilesAtOnce) << "no kill fell while both new files were written";
}

}  // namespace
}  // namespace dictumix::testing
