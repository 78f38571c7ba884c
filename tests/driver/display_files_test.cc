// The display files change at the regular end of a run only, and then
// whole: every failure leaves them byte for byte as the last good run wrote
// them, a reader never sees a torn bulletin, and no temporary file is left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

const char kQuotes[] = "First quotation\xFE\xFE\xFE\xFE\xFE\xFEOne\r\nSecond\r\nThird, a longer one\xFEon two lines\r\n";

std::string Config(const std::string& header1 = "Left", const std::string& header2 = "Right",
                   const std::string& quotes = "quotes.txt") {
  return header1 + "\r\n" + header2 + "\r\nrun.ans\r\nrun.asc\r\n" + quotes + "\r\nBefore\r\nAfter\r\nSub\r\n";
}

// The names in the current directory, sorted.
std::set<std::string> Listing(const std::string& directory = ".") {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// True when no temporary file of a replacement is in `names`.
bool NoTemporaryFile(const std::set<std::string>& names) {
  for (const std::string& name : names) {
    if (name.rfind(".dictumix-", 0) == 0) return false;
  }
  return true;
}

// The run files, and a good run that leaves the first bulletin in both
// display files and 2 in the counter.
struct GoodRun {
  std::string ansi;
  std::string plain;
  GoodRun() {
    WriteFile("run.cfg", Config());
    WriteFile("quotes.txt", kQuotes);
    WriteFile("quote1.num", " 1 \r\n");
    const RunResult result = RunDictumix({"run.cfg"});
    EXPECT_EQ(result.exitStatus, 0) << Escaped(result.output);
    ansi = ReadFile("run.ans");
    plain = ReadFile("run.asc");
  }
};

// Lays out the run files (run.cfg holding `config`, the quote file, a
// counter of 1) and an empty directory disk/, then runs `script` under sh
// in a mount namespace of its own, with the program as $0, so that it can
// mount a small file system on disk/ (exit kNoSmallDisk when it cannot).
RunResult RunWithSmallDisk(const std::string& config, const std::string& script) {
  WriteFile("run.cfg", config);
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", " 1 \r\n");
  EXPECT_EQ(mkdir("disk", 0755), 0);
  if (!OnPath("unshare")) {
    RunResult refused;
    refused.exitStatus = kNoSmallDisk;
    return refused;
  }
  return RunCommandLine({"unshare", "-m", "sh", "-c", script, DICTUMIX_BINARY});
}

// What a failure does to the counter file.
enum class Counter { kAdvanced, kKept, kAbsent };

struct FailureCase {
  const char* name;
  const char* setUp;   // shell commands run in the directory after the good run
  const char* runner;  // the shell command that runs the program ($0) on run.cfg
  int failure;
  Counter counter;
};

TEST(DisplayFilesTest, EveryFailureAfterAGoodRunLeavesBothDisplayFilesAsTheyWere) {
  const FailureCase kCases[] = {
      {"missing counter file", "rm quote1.num", "exec \"$0\" run.cfg", 53, Counter::kAbsent},
      {"missing quote file", "rm quotes.txt", "exec \"$0\" run.cfg", 53, Counter::kKept},
      {"empty counter file", ": > quote1.num", "exec \"$0\" run.cfg", 62, Counter::kKept},
      {"header too wide", "printf 'LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\\r\\nRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\\r\\n"
                          "run.ans\\r\\nrun.asc\\r\\nquotes.txt\\r\\n' > run.cfg",
       "exec \"$0\" run.cfg", 5, Counter::kAdvanced},
      {"attribution too wide",
       "printf 'Quote\\376\\376\\376\\376\\376\\376%080d\\r\\n' 0 > quotes.txt && printf ' 1 \\r\\n' > quote1.num",
       "exec \"$0\" run.cfg", 5, Counter::kAdvanced},
      {"file-size limit", "", "ulimit -f 1 && exec \"$0\" run.cfg", 61, Counter::kAdvanced},
      {"file-size limit of 0", "", "exec prlimit --fsize=0 \"$0\" run.cfg", 61, Counter::kKept},
  };
  for (const FailureCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    const GoodRun good;
    ASSERT_FALSE(good.plain.empty());
    ASSERT_EQ(RunCommandLine({"sh", "-c", std::string(c.setUp) + "\n:"}).exitStatus, 0);
    const std::string counterBefore = ReadFile("quote1.num");
    const RunResult result = RunCommandLine({"sh", "-c", c.runner, DICTUMIX_BINARY});
    EXPECT_EQ(result.exitStatus, c.failure) << Escaped(result.output);
    EXPECT_EQ(Escaped(ReadFile("run.ans")), Escaped(good.ansi));
    EXPECT_EQ(Escaped(ReadFile("run.asc")), Escaped(good.plain));
    switch (c.counter) {
      case Counter::kAdvanced:
        EXPECT_NE(ReadFile("quote1.num"), counterBefore);
        EXPECT_EQ(ReadFile("quote1.num").substr(0, 1), " ");
        break;
      case Counter::kKept:
        EXPECT_EQ(Escaped(ReadFile("quote1.num")), Escaped(counterBefore));
        break;
      case Counter::kAbsent:
        EXPECT_FALSE(FileExists("quote1.num"));
        break;
    }
    EXPECT_TRUE(NoTemporaryFile(Listing()));
  }
}

// A disk that is full when the bulletin is written at the end: a small
// file system of its own, in a mount namespace of the test's own.
TEST(DisplayFilesTest, AFullDiskAtTheFinalWriteLeavesBothDisplayFilesAsTheyWere) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  const std::string script =
      "mount -t tmpfs -o size=64k tmpfs disk || exit 99\n"
      "cp run.cfg quotes.txt quote1.num disk/ && cd disk || exit 98\n"
      "\"$0\" run.cfg > /dev/null || exit 97\n"
      "cp run.ans ../good.ans && cp run.asc ../good.asc && cp quote1.num ../good.num\n"
      "dd if=/dev/zero of=filler bs=1024 2> /dev/null\n"
      "\"$0\" run.cfg > ../output\n"
      "echo $? > ../status\n"
      "cp run.ans ../after.ans && cp run.asc ../after.asc && cp quote1.num ../after.num\n"
      "ls -A > ../listing\n";
  const RunResult result = RunWithSmallDisk(Config(), script);
  if (result.exitStatus == kNoSmallDisk) GTEST_SKIP() << kNoSmallDiskHere;
  ASSERT_EQ(result.exitStatus, 0) << Escaped(result.output);
  EXPECT_EQ(ReadFile("status"), "61\n") << Escaped(ReadFile("output"));
  EXPECT_TRUE(EndsWithFailureReport(ReadFile("output"), "Disk full"));
  ASSERT_FALSE(ReadFile("good.asc").empty());
  EXPECT_EQ(Escaped(ReadFile("after.ans")), Escaped(ReadFile("good.ans")));
  EXPECT_EQ(Escaped(ReadFile("after.asc")), Escaped(ReadFile("good.asc")));
  // The counter is stored before the drawing, in place, without new room.
  EXPECT_EQ(ReadFile("good.num"), " 2 \r\n");
  EXPECT_EQ(ReadFile("after.num"), " 3 \r\n");
  EXPECT_EQ(ReadFile("listing"), "filler\nquote1.num\nquotes.txt\nrun.ans\nrun.asc\nrun.cfg\n");
}

// Both display files or neither: a plain file that cannot take the
// bulletin fails the run before the ANSI file changes, though the ANSI
// file, the larger, is put in place first. Here the plain file is a device
// that is always full.
TEST(DisplayFilesTest, APlainFileThatFailsLeavesTheAnsiFileAsItWas) {
  ScratchDirectory directory;
  const GoodRun good;
  WriteFile("run.cfg", "Left\r\nRight\r\nrun.ans\r\n/dev/full\r\nquotes.txt\r\nBefore\r\nAfter\r\nSub\r\n");
  const RunResult result = RunDictumix({"run.cfg"});
  EXPECT_EQ(result.exitStatus, 61) << Escaped(result.output);
  EXPECT_NE(result.errors.find("dictumix: /dev/full: No space left on device (writing the plain file"), std::string::npos)
      << Escaped(result.errors);
  EXPECT_EQ(Escaped(ReadFile("run.ans")), Escaped(good.ansi));
  EXPECT_EQ(ReadFile("quote1.num"), " 3 \r\n") << "the counter is stored before the drawing";
  EXPECT_EQ(Listing(), (std::set<std::string>{"quote1.num", "quotes.txt", "run.ans", "run.asc", "run.cfg"}));
}

// The plain file alone on a full file system (a small one of the test's
// own, in a mount namespace of its own), the ANSI file elsewhere: both
// files keep the old bulletin, and neither directory keeps a new file.
TEST(DisplayFilesTest, AFullFileSystemUnderThePlainFileAloneLeavesBothFilesAsTheyWere) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  const std::string script =
      "mount -t tmpfs -o size=64k tmpfs disk || exit 99\n"
      "\"$0\" run.cfg > /dev/null || exit 97\n"
      "cp run.ans good.ans && cp disk/run.asc good.asc || exit 98\n"
      "dd if=/dev/zero of=disk/filler bs=1024 2> /dev/null\n"
      "\"$0\" run.cfg > output 2> errors\n"
      "echo $? > status\n"
      "cp disk/run.asc after.asc\n"
      "ls -A disk > disk-listing\n";
  const RunResult result =
      RunWithSmallDisk("Left\r\nRight\r\nrun.ans\r\ndisk/run.asc\r\nquotes.txt\r\nBefore\r\nAfter\r\nSub\r\n", script);
  if (result.exitStatus == kNoSmallDisk) GTEST_SKIP() << kNoSmallDiskHere;
  ASSERT_EQ(result.exitStatus, 0) << Escaped(result.output);
  EXPECT_EQ(ReadFile("status"), "61\n") << Escaped(ReadFile("output"));
  EXPECT_NE(ReadFile("errors").find("disk/run.asc: No space left on device (writing the plain file"), std::string::npos)
      << Escaped(ReadFile("errors"));
  ASSERT_FALSE(ReadFile("good.asc").empty());
  EXPECT_EQ(Escaped(ReadFile("run.ans")), Escaped(ReadFile("good.ans")));
  EXPECT_EQ(Escaped(ReadFile("after.asc")), Escaped(ReadFile("good.asc")));
  EXPECT_EQ(ReadFile("quote1.num"), " 3 \r\n");
  EXPECT_EQ(ReadFile("disk-listing"), "filler\nrun.asc\n");
  EXPECT_TRUE(NoTemporaryFile(Listing()));
}

TEST(DisplayFilesTest, AReplacedDisplayFileKeepsItsModeAndItsLink) {
  ScratchDirectory directory;
  WriteFile("run.cfg", Config());
  WriteFile("quotes.txt", kQuotes);
  WriteFile("quote1.num", " 1 \r\n");
  WriteFile("run.asc", "old");
  ASSERT_EQ(chmod("run.asc", 0640), 0);
  ASSERT_EQ(mkdir("boards", 0755), 0);
  WriteFile("boards/target.ans", "old");
  ASSERT_EQ(symlink("boards/target.ans", "run.ans"), 0);
  const RunResult result = RunDictumix({"run.cfg"});
  ASSERT_EQ(result.exitStatus, 0) << Escaped(result.output);
  struct stat info {};
  ASSERT_EQ(stat("run.asc", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(lstat("run.ans", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile("boards/target.ans").size(), 731u + 117u + 6u + 5u);
  EXPECT_NE(ReadFile("boards/target.ans").find("First quotation"), std::string::npos);
  EXPECT_EQ(Listing(), (std::set<std::string>{"boards", "quote1.num", "quotes.txt", "run.ans", "run.asc", "run.cfg"}));
  EXPECT_EQ(Listing("boards"), (std::set<std::string>{"target.ans"}));
}

// A display file of another user with its set-ID bits keeps owner, group
// and every bit across the replacement: the owner is given first, as giving
// it clears the set-ID bits of an executable file.
TEST(DisplayFilesTest, AReplacedSetIdDisplayFileOfAnotherUserKeepsItsBits) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  struct ModeCase {
    const char* name;
    mode_t mode;
  } cases[] = {{"set-user-ID", 04755}, {"set-group-ID", 02775}, {"both", 06750}};
  for (const ModeCase& c : cases) {
    ScratchDirectory directory;
    WriteFile("run.cfg", Config());
    WriteFile("quotes.txt", kQuotes);
    WriteFile("quote1.num", " 1 \r\n");
    WriteFile("run.ans", "old");
    WriteFile("run.asc", "old");
    for (const char* name : {"run.ans", "run.asc"}) {
      ASSERT_EQ(chown(name, 65534, 65534), 0) << c.name;
      ASSERT_EQ(chmod(name, c.mode), 0) << c.name;
    }
    const RunResult result = RunDictumix({"run.cfg"});
    ASSERT_EQ(result.exitStatus, 0) << c.name << ": " << Escaped(result.errors);
    for (const char* name : {"run.ans", "run.asc"}) {
      struct stat info {};
      ASSERT_EQ(stat(name, &info), 0) << c.name;
      EXPECT_NE(ReadFile(name), "old") << c.name << ", " << name << ": replaced";
      EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name << ", " << name;
      EXPECT_EQ(info.st_uid, 65534u) << c.name << ", " << name;
      EXPECT_EQ(info.st_gid, 65534u) << c.name << ", " << name;
    }
  }
}

// Where a display file cannot be replaced, the bulletin is written over it
// in place: a file with another hard link (both names keep showing one
// file), and a directory in which the user may not make a new file.
TEST(DisplayFilesTest, ADisplayFileThatCannotBeReplacedIsWrittenInPlace) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  struct InPlaceCase {
    const char* name;
    bool unprivileged;
  };
  for (const InPlaceCase& c : {InPlaceCase{"another hard link", false}, InPlaceCase{"no new file allowed", true}}) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    std::string expected;
    {
      ScratchDirectory reference;
      expected = GoodRun().plain;
    }
    WriteFile("run.cfg", Config());
    WriteFile("quotes.txt", kQuotes);
    WriteFile("quote1.num", " 1 \r\n");
    WriteFile("run.ans", "");
    WriteFile("run.asc", std::string(4000, 'o'));
    ASSERT_EQ(link("run.asc", "kept.asc"), 0);
    if (c.unprivileged) {
      // The user 65534 may write the run's files but not the directory.
      for (const char* name : {"run.ans", "run.asc", "quote1.num"}) ASSERT_EQ(chmod(name, 0666), 0);
      ASSERT_EQ(chmod(directory.Path().c_str(), 0755), 0);
    }
    const ino_t before = [] {
      struct stat info {};
      return stat("run.asc", &info) == 0 ? info.st_ino : 0;
    }();
    const RunResult result = c.unprivileged ? RunDictumixUnprivileged({"run.cfg"}) : RunDictumix({"run.cfg"});
    ASSERT_EQ(result.exitStatus, 0) << Escaped(result.output);
    struct stat info {};
    ASSERT_EQ(stat("run.asc", &info), 0);
    EXPECT_EQ(info.st_ino, before);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(Escaped(ReadFile("run.asc")), Escaped(expected)) << "cut to the new bulletin";
    EXPECT_EQ(ReadFile("kept.asc"), ReadFile("run.asc"));
    EXPECT_TRUE(NoTemporaryFile(Listing()));
  }
}

// A reader polling both display files while runs go on, as a board shows
// the bulletin to its callers, sees only whole bulletins.
TEST(DisplayFilesTest, AReaderDuringManyRunsSeesOnlyWholeBulletins) {
  ScratchDirectory directory;
  // The three bulletins of the rotation, from a run of each.
  std::set<std::string> whole;
  {
    const GoodRun first;
    whole.insert(first.ansi);
    whole.insert(first.plain);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(RunDictumix({"run.cfg"}).exitStatus, 0);
      whole.insert(ReadFile("run.ans"));
      whole.insert(ReadFile("run.asc"));
    }
  }
  ASSERT_EQ(whole.size(), 6u);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  std::string example;
  std::thread reader([&] {
    while (!done.load()) {
      for (const char* name : {"run.ans", "run.asc"}) {
        const std::string seen = ReadFile(name);
        reads.fetch_add(1);
        if (whole.count(seen) == 0 && torn.fetch_add(1) == 0) example = seen;
      }
    }
  });
  constexpr int kRuns = 300;
  int failed = 0;
  for (int i = 0; i < kRuns; ++i) failed += RunDictumix({"run.cfg"}).exitStatus != 0;
  done.store(true);
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GT(reads.load(), kRuns);
  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads; one was " << Escaped(example);
  EXPECT_TRUE(NoTemporaryFile(Listing()));
}

// SIGTERM or SIGHUP while a display file is being replaced: the signal
// takes effect once the new file is in place, and no temporary file is
// left. strace sends the signal on entry to the chosen system call.
TEST(DisplayFilesTest, AnEndingSignalDuringTheReplacementLeavesNoTemporaryFile) {
  ASSERT_TRUE(OnPath("strace")) << "strace is not installed (apt-get install strace)";
  struct SignalCase {
    const char* name;
    const char* signal;
    const char* call;
    int number;
  };
  const SignalCase kCases[] = {
      {"SIGTERM at the rename", "TERM", "renameat", 15},
      {"SIGHUP at the rename", "HUP", "renameat", 1},
      {"SIGTERM at the new file's permission bits", "TERM", "fchmod", 15},
      {"SIGHUP at the new file's owner", "HUP", "fchown", 1},
  };
  // The bulletins of the first run and of the next one.
  std::string nextAnsi;
  std::string nextPlain;
  {
    ScratchDirectory reference;
    const GoodRun first;
    ASSERT_EQ(RunDictumix({"run.cfg"}).exitStatus, 0);
    nextAnsi = ReadFile("run.ans");
    nextPlain = ReadFile("run.asc");
  }
  for (const SignalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    const GoodRun good;
    std::string call = c.call;
    std::string when = ":when=1";
    if (const std::size_t colon = call.find(':'); colon != std::string::npos) {
      when = call.substr(colon);
      call.resize(colon);
    }
    const RunResult result = RunCommandLine(
        {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + call, "-e",
         "inject=" + call + ":signal=" + c.signal + when, DICTUMIX_BINARY, "run.cfg"},
        {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(result.exitStatus, 128 + c.number) << Escaped(result.output);
    EXPECT_TRUE(NoTemporaryFile(Listing()));
    // Each display file holds a whole bulletin, the old or the new one.
    const std::string ansi = ReadFile("run.ans");
    const std::string plain = ReadFile("run.asc");
    EXPECT_TRUE(ansi == good.ansi || ansi == nextAnsi) << Escaped(ansi);
    EXPECT_TRUE(plain == good.plain || plain == nextPlain) << Escaped(plain);
  }
}

// A run that fails before its end where there were no display files
// leaves none, not even empty ones: with 55 (its standard output is the
// quote file) or 70 (the counter stays locked by another process).
TEST(DisplayFilesTest, AFailedRunWhereThereWereNoDisplayFilesLeavesNone) {
  struct FailedCase {
    const char* name;
    int status;
    std::vector<std::string> command;
  };
  const FailedCase kCases[] = {
      {"the standard output is the quote file", 55, {"sh", "-c", "exec \"$0\" run.cfg >>quotes.txt", DICTUMIX_BINARY}},
      {"the counter stays locked", 70, {DICTUMIX_BINARY, "run.cfg"}},
  };
  for (const FailedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    WriteFile("run.cfg", Config());
    WriteFile("quotes.txt", kQuotes);
    WriteFile("quote1.num", " 1 \r\n");
    const int lock = open("quote1.num", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    if (c.status == 70) {
      ASSERT_EQ(flock(lock, LOCK_EX), 0);
    }
    const RunResult result = RunCommandLine(c.command);
    close(lock);
    EXPECT_EQ(result.exitStatus, c.status) << Escaped(result.errors);
    EXPECT_EQ(Listing(), (std::set<std::string>{"quote1.num", "quotes.txt", "run.cfg"}));
  }
}

}  // namespace
}  // namespace dictumix::testing
