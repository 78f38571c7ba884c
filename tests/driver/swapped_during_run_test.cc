// Another user swaps a step of a name while a run is held at one of its
// system calls: a directory on the way to the display files for a link of
// their own, at each step of the replacement, or the counter file for a
// link to a file the run's user keeps private. Nothing is made, written,
// locked or read where the link leads: the run completes into the
// directory its walk judged, or fails with 75.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/traced_run.h"

namespace dictumix::testing {
namespace {

constexpr uid_t kOther = 65534;
const char kQuotes[] = "First\xFE\xFE\xFE\xFE\xFE\xFE" "One\r\nSecond\r\n";
const char kOldAnsi[] = "old ANSI bulletin\r\n";
const char kOldPlain[] = "old plain bulletin\r\n";

// The names in `directory`.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A shared directory W (1777) holding the other user's directory W/d with
// the display files (old ones, or none), and a private directory `victim`
// of the run's user that the other user would have the bulletin written
// into.
void LayOutSharedWay(bool displayFilesExist) {
  WriteFile("run.cfg", "Left\r\nRight\r\nW/d/run.ans\r\nW/d/run.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", " 1 \r\n");
  ASSERT_EQ(mkdir("W", 01777), 0);
  ASSERT_EQ(chmod("W", 01777), 0);
  ASSERT_EQ(mkdir("W/d", 0755), 0);
  ASSERT_EQ(chown("W/d", kOther, kOther), 0);
  ASSERT_EQ(mkdir("victim", 0755), 0);
  if (displayFilesExist) {
    WriteFile("W/d/run.ans", kOldAnsi);
    WriteFile("W/d/run.asc", kOldPlain);
  }
}

// A step of the replacement: the `nth` system call that `matches`.
struct HoldPoint {
  const char* name;
  std::function<bool(const CallEntry&)> matches;
  int nth;
};

bool NewFileOpen(const CallEntry& call) {
  return call.number == SYS_openat && (call.arguments[2] & O_TMPFILE) == O_TMPFILE;
}

TEST(SwappedDuringRunTest, ADirectorySwappedForAnotherUsersLinkDuringTheReplacementLeadsNowhere) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  const auto is = [](long number) { return [number](const CallEntry& call) { return call.number == number; }; };
  const HoldPoint kHolds[] = {
      {"the first new file", NewFileOpen, 1},     {"the second new file", NewFileOpen, 2},
      {"the first owner", is(SYS_fchown), 1},     {"the second owner", is(SYS_fchown), 2},
      {"the first mode", is(SYS_fchmod), 1},      {"the second mode", is(SYS_fchmod), 2},
      {"the first name", is(SYS_linkat), 1},      {"the second name", is(SYS_linkat), 2},
      {"the first rename", is(SYS_renameat), 1},  {"the second rename", is(SYS_renameat), 2},
  };
  for (const bool displayFilesExist : {true, false}) {
    // The bulletin of a run left alone.
    std::string newAnsi;
    std::string newPlain;
    {
      ScratchDirectory reference;
      LayOutSharedWay(displayFilesExist);
      const RunResult result = RunDictumix({"run.cfg"});
      ASSERT_EQ(result.exitStatus, 0) << Escaped(result.errors);
      newAnsi = ReadFile("W/d/run.ans");
      newPlain = ReadFile("W/d/run.asc");
    }
    for (const HoldPoint& hold : kHolds) {
      SCOPED_TRACE(std::string(hold.name) + (displayFilesExist ? ", old display files" : ", no display files"));
      ScratchDirectory directory;
      LayOutSharedWay(displayFilesExist);
      int seen = 0;
      bool swapped = false;
      const RunResult result = RunTraced({DICTUMIX_BINARY, "run.cfg"}, [&](const CallEntry& call) {
        if (!swapped && hold.matches(call) && ++seen == hold.nth) {
          // The other user moves the directory away and puts a link there.
          swapped = rename("W/d", "W/d.real") == 0 && symlink((directory.Path() + "/victim").c_str(), "W/d") == 0 &&
                    lchown("W/d", kOther, kOther) == 0;
        }
        return CallFate{};
      }, {"ASAN_OPTIONS=detect_leaks=0"});
      ASSERT_TRUE(swapped) << "the run never came to that step";
      EXPECT_TRUE(Names("victim").empty()) << "something was made where the link leads";
      EXPECT_TRUE(TemporaryFiles("W/d.real").empty());
      if (result.exitStatus == 0) {
        EXPECT_EQ(ReadFile("W/d.real/run.ans"), newAnsi);
        EXPECT_EQ(ReadFile("W/d.real/run.asc"), newPlain);
      } else {
        EXPECT_EQ(result.exitStatus, 75) << Escaped(result.errors);
        EXPECT_EQ(ReadFile("W/d.real/run.ans"), displayFilesExist ? kOldAnsi : "");
        EXPECT_EQ(ReadFile("W/d.real/run.asc"), displayFilesExist ? kOldPlain : "");
      }
    }
  }
}

// quote1.num swapped, at each of the run's opens of it, for another user's
// link to a counter the run's user keeps private: that file is never
// locked and never read, and the run fails with 75.
TEST(SwappedDuringRunTest, ALinkSwappedInForTheCounterIsNeverLockedOrRead) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("swapped at open " + std::to_string(nth) + " of quote1.num");
    ScratchDirectory directory;
    ASSERT_EQ(chmod(directory.Path().c_str(), 01777), 0);
    WriteFile("run.cfg", "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n");
    WriteFile("quotes.txt", kQuotes);
    WriteFile("quote1.num", " 1 \r\n");
    ASSERT_EQ(mkdir("private", 0700), 0);
    WriteFile("private/secret.num", " 7 \r\n");
    int opens = 0;
    bool swapped = false;
    std::vector<std::string> touched;  // the calls made on the private file
    const RunResult result = RunTraced({DICTUMIX_BINARY, "run.cfg"}, [&](const CallEntry& call) {
      const bool open = call.number == SYS_openat && StringAt(call.pid, call.arguments[1]) == "quote1.num";
      if (open && ++opens == nth) {
        swapped = rename("quote1.num", "quote1.real") == 0 && symlink("private/secret.num", "quote1.num") == 0 &&
                  lchown("quote1.num", kOther, kOther) == 0;
      }
      if (call.number == SYS_flock || call.number == SYS_read || call.number == SYS_pread64) {
        const std::string target = DescriptorTarget(call.pid, static_cast<int>(call.arguments[0]));
        if (target.ends_with("/private/secret.num")) touched.push_back(call.number == SYS_flock ? "flock" : "read");
      }
      return CallFate{};
    }, {"ASAN_OPTIONS=detect_leaks=0"});
    if (!swapped) {
      EXPECT_GE(nth, 4) << "the run opens quote1.num fewer times than expected";
      break;
    }
    EXPECT_TRUE(touched.empty()) << touched.front() << " of the private file";
    EXPECT_EQ(result.exitStatus, 75) << Escaped(result.errors);
    EXPECT_EQ(ReadFile("private/secret.num"), " 7 \r\n");
  }
}

}  // namespace
}  // namespace dictumix::testing
