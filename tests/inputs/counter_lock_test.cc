#include "inputs/counter_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/rotation_counter.h"
#include "tests/inputs/input_runs.h"
#include "tests/support/scoped_variable.h"

namespace dictumix::testing {
namespace {

const char* const kFive[] = {"First quotation", "Second quotation", "Third quotation", "Fourth quotation",
                             "Fifth quotation"};

void LayOutFiveRecords() {
  WriteFile(kConfigName, StandardConfig());
  WriteFile(kQuoteName, QuoteText({kFive[0], kFive[1], kFive[2], kFive[3], kFive[4]}));
  WriteFile(kCounterFileName, " 1 \r\n");
}

TEST(CounterLockTest, RunsStartedTogetherEachTakeTheNextQuotation) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  constexpr int kRuns = 20;
  std::vector<pid_t> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(StartCommand({DICTUMIX_BINARY, kConfigName}, "run" + std::to_string(i) + ".out"));
  }
  for (int i = 0; i < kRuns; ++i) EXPECT_EQ(WaitForCommand(runs[static_cast<std::size_t>(i)]), 0) << "run " << i;
  // From 1 the counter goes 2, 3, 4, 5, 6 and falls back to 2 when the first
  // record comes up again: after 20 runs, four whole rounds, it stands at 6.
  EXPECT_EQ(ReadFile(kCounterFileName), " 6 \r\n");
  // Each run showed one record on its console, each record four times.
  int shown[5] = {};
  for (int i = 0; i < kRuns; ++i) {
    const std::string output = ReadFile("run" + std::to_string(i) + ".out");
    int found = 0;
    for (int r = 0; r < 5; ++r) {
      if (output.find(kFive[r]) != std::string::npos) {
        ++shown[r];
        ++found;
      }
    }
    EXPECT_EQ(found, 1) << "run " << i << ": " << Escaped(output);
  }
  for (int r = 0; r < 5; ++r) EXPECT_EQ(shown[r], 4) << kFive[r];
  // The display files hold one run's whole bulletin. The lock covers the
  // counter only, so the run that replaced them last need not be the one
  // that took the counter last: any run's console lines are the box.
  const std::string plain = ReadFile(kPlainName);
  bool oneRunsBox = false;
  for (int i = 0; i < kRuns && !oneRunsBox; ++i) {
    oneRunsBox = plain == "\r\n" + ReadFile("run" + std::to_string(i) + ".out") + "\r\n";
  }
  EXPECT_TRUE(oneRunsBox) << Escaped(plain);
  EXPECT_EQ(ReadFile(kAnsiName).size(), 731u + 117u) << "one quotation line, empty frame lines";
}

// Many runs at once on one counter: each value is taken by one run, and a
// run waits for the lock at most once, so no run makes more than three
// flock calls (a try and a wait for the counter, one wait for the renames
// of its display files), however many runs commit meanwhile.
TEST(CounterLockTest, ManyRunsAtOnceWaitOnceEachAndKeepTheCounterExact) {
  ASSERT_TRUE(OnPath("strace")) << "strace is not installed (apt-get install strace)";
  ScratchDirectory directory;
  LayOutFiveRecords();
  constexpr int kRuns = 40;
  // LeakSanitizer cannot work in a process that is already traced.
  const ScopedVariable noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
  std::vector<pid_t> runs;
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "run" + std::to_string(i);
    runs.push_back(StartCommand({"strace", "-qq", "-o", name + ".log", "-e", "trace=flock", DICTUMIX_BINARY, kConfigName},
                                name + ".out"));
  }
  for (int i = 0; i < kRuns; ++i) EXPECT_EQ(WaitForCommand(runs[static_cast<std::size_t>(i)]), 0) << "run " << i;
  // From 1, eight whole rounds of five records: the last run showed the
  // fifth and left 6.
  EXPECT_EQ(ReadFile(kCounterFileName), " 6 \r\n");
  int shown[5] = {};
  int mostCalls = 0;
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "run" + std::to_string(i);
    const std::string output = ReadFile(name + ".out");
    for (int r = 0; r < 5; ++r) shown[r] += output.find(kFive[r]) != std::string::npos ? 1 : 0;
    const std::string log = ReadFile(name + ".log");
    int calls = 0;
    for (std::size_t at = log.find("flock("); at != std::string::npos; at = log.find("flock(", at + 1)) ++calls;
    mostCalls = std::max(mostCalls, calls);
  }
  for (int r = 0; r < 5; ++r) EXPECT_EQ(shown[r], kRuns / 5) << kFive[r];
  EXPECT_LE(mostCalls, 3);
  EXPECT_GE(mostCalls, 1) << "no flock call logged";
}

TEST(CounterLockTest, ARunWaitsWhileTheCounterFileIsLocked) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  const int holder = open(kCounterFileName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const pid_t run = StartCommand({DICTUMIX_BINARY, kConfigName}, "run.out");
  EXPECT_TRUE(WaitUntilBlockedOnLock(run, InodeOf(kCounterFileName), 10)) << "the run did not wait for the lock";
  EXPECT_EQ(ReadFile(kCounterFileName), " 1 \r\n");
  close(holder);
  EXPECT_EQ(WaitForCommand(run), 0);
  EXPECT_EQ(ReadFile(kCounterFileName), " 2 \r\n");
}

// A counter file replaced (written anew and renamed over the old one) while
// a run waits for the old one's lock: the run locks the new file, waits for
// whoever holds that, and advances the new counter.
TEST(CounterLockTest, ALockFollowsACounterFileReplacedWhileTheRunWaits) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  const int oldHolder = open(kCounterFileName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(oldHolder, 0);
  ASSERT_EQ(flock(oldHolder, LOCK_EX), 0);
  const ino_t oldFile = InodeOf(kCounterFileName);
  const pid_t run = StartCommand({DICTUMIX_BINARY, kConfigName}, "run.out");
  ASSERT_TRUE(WaitUntilBlockedOnLock(run, oldFile, 10)) << "the run did not wait for the old file's lock";

  // The replacement is locked by its writer until the test lets it go.
  WriteFile("replacement.num", " 3 \r\n");
  const int newHolder = open("replacement.num", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(newHolder, 0);
  ASSERT_EQ(flock(newHolder, LOCK_EX), 0);
  ASSERT_EQ(rename("replacement.num", kCounterFileName), 0);
  const ino_t newFile = InodeOf(kCounterFileName);
  ASSERT_NE(newFile, oldFile);
  close(oldHolder);

  EXPECT_TRUE(WaitUntilBlockedOnLock(run, newFile, 10))
      << "the run went on with the old file's lock, which guards nothing";
  EXPECT_EQ(ReadFile(kCounterFileName), " 3 \r\n");
  close(newHolder);
  EXPECT_EQ(WaitForCommand(run), 0);
  EXPECT_EQ(ReadFile(kCounterFileName), " 4 \r\n");
  EXPECT_NE(ReadFile("run.out").find(kFive[2]), std::string::npos) << Escaped(ReadFile("run.out"));
}

TEST(CounterLockTest, TheLockIsHeldUntilReleased) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  InputRun run;
  LockCounterFile(run.state);
  ASSERT_GE(run.state.CounterLock, 0);
  const int other = open(kCounterFileName, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  ReleaseCounterLock(run.state);
  EXPECT_EQ(run.state.CounterLock, -1);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  // Without a counter file there is nothing to lock; its open reports that.
  unlink(kCounterFileName);
  LockCounterFile(run.state);
  EXPECT_EQ(run.state.CounterLock, -1);
}

// A process the test controls that holds a lock on `path` (shared or
// exclusive, as `uid`) from its start until the test lets it go.
class LockHolder {
 public:
  LockHolder(const char* path, int operation, uid_t uid) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release_, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release_[1]);
      prctl(PR_SET_NAME, "lockholder");
      if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(2);
      const int fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0 || flock(fd, operation) != 0) _exit(3);
      if (write(ready[1], "L", 1) != 1) _exit(4);
      char byte;
      while (read(release_[0], &byte, 1) > 0) {
      }
      _exit(0);  // the lock goes with the process
    }
    close(ready[1]);
    close(release_[0]);
    char byte = 0;
    locked_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Locked() const { return locked_; }
  pid_t Pid() const { return pid_; }
  // Lets the holder go, and with it the lock.
  void Release() {
    if (release_[1] >= 0) close(release_[1]);
    release_[1] = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool locked_ = false;
};

// Who holds the counter's lock against a run.
struct HolderCase {
  const char* name;
  int operation;  // LOCK_SH or LOCK_EX
  uid_t uid;
};

void PrintTo(const HolderCase& row, std::ostream* out) { *out << row.name; }

class LockHeldTest : public ::testing::TestWithParam<HolderCase> {};

// Anybody who can read the counter file can lock it; a run waits for that
// lock no longer than its bound, then fails with 70 naming the counter file
// and the process holding it, and leaves every file as it was.
TEST_P(LockHeldTest, ALockHeldByAnotherProcessEndsTheRunWithinTheBound) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  const HolderCase& c = GetParam();
  ScratchDirectory directory;
  ASSERT_EQ(chmod(directory.Path().c_str(), 0755), 0);
  LayOutFiveRecords();
  ASSERT_EQ(chmod(kCounterFileName, 0644), 0);
  WriteFile(kAnsiName, "old ANSI file");
  WriteFile(kPlainName, "old plain file");
  LockHolder holder(kCounterFileName, c.operation, c.uid);
  ASSERT_TRUE(holder.Locked());
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunCommandLine({"timeout", "20", DICTUMIX_BINARY, kConfigName});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exitStatus, 70) << "124 means it waited for ever: " << Escaped(result.output);
  EXPECT_TRUE(EndsWithFailureReport(result.output, "Permission denied"));
  EXPECT_NE(result.errors.find("quote1.num"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("process " + std::to_string(holder.Pid()) + " (lockholder)"), std::string::npos)
      << result.errors;
  EXPECT_GE(took, kCounterLockWait);
  EXPECT_LT(took, kCounterLockWait + std::chrono::seconds(3));
  EXPECT_EQ(ReadFile(kCounterFileName), " 1 \r\n");
  EXPECT_EQ(ReadFile(kAnsiName), "old ANSI file");
  EXPECT_EQ(ReadFile(kPlainName), "old plain file");
  // Once the holder is gone, the next run goes ahead.
  holder.Release();
  EXPECT_EQ(RunDictumix({kConfigName}).exitStatus, 0);
  EXPECT_EQ(ReadFile(kCounterFileName), " 2 \r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LockHeldTest,
    ::testing::Values(HolderCase{"SharedLockOfAnotherUser", LOCK_SH, 65534},
                      HolderCase{"ExclusiveLockOfRoot", LOCK_EX, 0}),
    [](const ::testing::TestParamInfo<HolderCase>& row) { return std::string(row.param.name); });

// A run of the program whose quote file is the FIFO "feed" that the test
// feeds, with the display files `ansiName` and `plainName` (configuration
// fifo.cfg, console into `outputPath`). The test holds both ends of the
// FIFO, so the run finds a writer at once, and has sent `start`. A run
// still going when the object goes is killed, so that it does not outlive
// a test that stops early.
class FedRun {
 public:
  FedRun(const std::string& ansiName, const std::string& plainName, std::string_view start,
         const std::string& outputPath) {
    WriteFile("fifo.cfg", ConfigText({"Header left", "Header right", ansiName, plainName, "feed"}));
    if (mkfifo("feed", 0600) != 0) return;
    feed_ = open("feed", O_RDWR | O_CLOEXEC);
    if (feed_ < 0 || write(feed_, start.data(), start.size()) != static_cast<ssize_t>(start.size())) return;
    pid_ = StartCommand({DICTUMIX_BINARY, "fifo.cfg"}, outputPath);
  }
  ~FedRun() {
    if (feed_ >= 0) close(feed_);
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  FedRun(const FedRun&) = delete;
  FedRun& operator=(const FedRun&) = delete;

  // True once the run has taken every byte sent (and so has read the
  // counter): it waits for the rest of its line. False when it was not
  // started or ends first.
  bool WaitUntilTaken() const {
    if (pid_ <= 0) return false;
    int waiting = 1;
    while (ioctl(feed_, FIONREAD, &waiting) == 0 && waiting > 0) {
      siginfo_t ended{};
      if (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == pid_) {
        return false;
      }
      sched_yield();
    }
    return waiting == 0;
  }
  // Sends `rest`, the end of the quote file, and closes the feed.
  bool Finish(std::string_view rest) {
    const bool sent = write(feed_, rest.data(), rest.size()) == static_cast<ssize_t>(rest.size());
    close(feed_);
    feed_ = -1;
    return sent;
  }
  // The run's exit status, once it has ended.
  int Wait() {
    const int status = WaitForCommand(pid_);
    pid_ = -1;
    return status;
  }
  // The run's process id; -1 once it was waited for.
  pid_t Pid() const { return pid_; }

 private:
  int feed_ = -1;
  pid_t pid_ = -1;
};

// A run that found the counter's lock held at its start reads its quote
// file without it: stalled there (a FIFO whose writer stalls, half a line
// sent), it holds no other run up. Another run meanwhile takes the
// counter's value; the stalled run, once its line comes, goes on to the
// next record, so each run shows its own.
TEST(CounterLockTest, ARunThatFoundTheLockHeldHoldsNoOtherRunUpWhileItStalls) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  LockHolder holder(kCounterFileName, LOCK_EX, getuid());
  ASSERT_TRUE(holder.Locked());
  FedRun stalled("fifo.ans", "fifo.asc", "Piped one", "stalled.out");
  ASSERT_TRUE(stalled.WaitUntilTaken()) << "the run did not start, or ended before its line came";
  holder.Release();
  const RunResult other = RunCommandLine({"timeout", "20", DICTUMIX_BINARY, kConfigName});
  EXPECT_EQ(other.exitStatus, 0) << "124 means it waited for the stalled run: " << Escaped(other.output);
  EXPECT_NE(other.output.find(kFive[0]), std::string::npos) << Escaped(other.output);
  EXPECT_EQ(ReadFile(kCounterFileName), " 2 \r\n");

  ASSERT_TRUE(stalled.Finish("\r\nPiped two\r\nPiped three\r\n"));
  EXPECT_EQ(stalled.Wait(), 0);
  EXPECT_NE(ReadFile("stalled.out").find("Piped two"), std::string::npos) << Escaped(ReadFile("stalled.out"));
  EXPECT_EQ(ReadFile(kCounterFileName), " 3 \r\n");
}

// A run that took the counter's lock at once reads its quote file under
// it: stalled there, it holds another run no longer than that run's bound,
// which then fails with 70 and leaves the counter as it was; the stalled
// run, once its line comes, shows its record and moves the counter on.
TEST(CounterLockTest, ARunThatTookTheLockAtOnceHoldsOthersUpToTheBoundWhileItStalls) {
  ScratchDirectory directory;
  LayOutFiveRecords();
  FedRun stalled("fifo.ans", "fifo.asc", "Piped", "stalled.out");
  ASSERT_TRUE(stalled.WaitUntilTaken()) << "the run did not start, or ended before its line came";
  const auto start = std::chrono::steady_clock::now();
  const RunResult other = RunCommandLine({"timeout", "20", DICTUMIX_BINARY, kConfigName});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(other.exitStatus, 70) << "124 means it waited for ever: " << Escaped(other.output);
  EXPECT_TRUE(EndsWithFailureReport(other.output, "Permission denied")) << Escaped(other.output);
  EXPECT_GE(took, kCounterLockWait);
  EXPECT_LT(took, kCounterLockWait + std::chrono::seconds(3));
  EXPECT_EQ(ReadFile(kCounterFileName), " 1 \r\n");

  ASSERT_TRUE(stalled.Finish(" one\r\n"));
  EXPECT_EQ(stalled.Wait(), 0);
  EXPECT_NE(ReadFile("stalled.out").find("Piped one"), std::string::npos) << Escaped(ReadFile("stalled.out"));
  EXPECT_EQ(ReadFile(kCounterFileName), " 2 \r\n");
}

// The lock held by another process while a run that found it held reads
// its quote file (a FIFO that the test feeds): the run waits for it, once
// its record is found, no longer than the bound, then fails with 70 and
// leaves the counter and the display files as they were.
TEST(CounterLockTest, ALockHeldWhileTheQuoteFileIsReadEndsTheRunWithinTheBound) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  LayOutFiveRecords();
  WriteFile(kAnsiName, "old ANSI file");
  LockHolder holder(kCounterFileName, LOCK_EX | LOCK_NB, 0);
  ASSERT_TRUE(holder.Locked());
  FedRun run(kAnsiName, kPlainName, "Piped", "run.out");
  ASSERT_TRUE(run.WaitUntilTaken()) << "the run did not start, or ended before its line came";
  ASSERT_TRUE(run.Finish(" one\r\n"));
  EXPECT_TRUE(WaitUntilBlockedOnLock(run.Pid(), InodeOf(kCounterFileName), 10)) << "the run did not wait for the lock";
  EXPECT_EQ(run.Wait(), 70);
  const std::string output = ReadFile("run.out");
  EXPECT_TRUE(EndsWithFailureReport(output, "Permission denied")) << Escaped(output);
  EXPECT_EQ(ReadFile(kCounterFileName), " 1 \r\n");
  EXPECT_EQ(ReadFile(kAnsiName), "old ANSI file");
}

// A counter file that is a link planted by another user in a shared
// directory is neither locked nor read: a lock held on what it leads to
// does not hold the run up, which fails with 75.
TEST(CounterLockTest, APlantedCounterLinkIsNotLocked) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  LayOutFiveRecords();
  ASSERT_EQ(mkdir("private", 0755), 0);
  WriteFile("private/held", " 3 \r\n");
  const int holder = open("private/held", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ASSERT_EQ(unlink(kCounterFileName), 0);
  ASSERT_EQ(symlink("private/held", kCounterFileName), 0);
  ASSERT_EQ(lchown(kCounterFileName, 65534, 65534), 0);
  ASSERT_EQ(chmod(directory.Path().c_str(), 01777), 0);
  const RunResult result = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, kConfigName});
  close(holder);
  EXPECT_EQ(result.exitStatus, 75) << "124 means it waited for the lock: " << Escaped(result.output);
  EXPECT_EQ(ReadFile("private/held"), " 3 \r\n");
}

// The paragraphs of a document: a Markdown or roff paragraph ends at a blank
// line or a paragraph macro, and a table row is a paragraph of its own.
std::vector<std::string> Paragraphs(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> paragraphs;
  std::string current;
  for (std::string line; std::getline(in, line);) {
    const bool row = line.rfind('|', 0) == 0;
    const bool blank = line.find_first_not_of(" \t") == std::string::npos;
    bool macro = false;
    for (const char* name : {".PP", ".TP", ".IP", ".SH", ".SS", ".LP", ".P"}) {
      const std::size_t length = std::char_traits<char>::length(name);
      macro = macro || (line.rfind(name, 0) == 0 && (line.size() == length || line[length] == ' '));
    }
    if (row || blank || macro) {
      if (!current.empty()) paragraphs.push_back(current);
      current.clear();
      if (row) paragraphs.push_back(line);
      continue;
    }
    current += line + ' ';
  }
  if (!current.empty()) paragraphs.push_back(current);
  return paragraphs;
}

// Every figure of seconds said about the lock in the README and the manual
// ("N second" or "N seconds") is the bound the code waits.
TEST(CounterLockTest, TheDocumentsStateTheBoundTheCodeWaits) {
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(kCounterLockWait).count();
  for (const char* document : {"README.md", "man/dictumix.1"}) {
    const std::string path = std::string(DICTUMIX_SOURCE_DIR) + "/" + document;
    int stated = 0;
    for (const std::string& paragraph : Paragraphs(path)) {
      if (paragraph.find("lock") == std::string::npos) continue;
      for (std::size_t at = paragraph.find(" second"); at != std::string::npos;
           at = paragraph.find(" second", at + 1)) {
        std::size_t digits = at;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(paragraph[digits - 1])) != 0) --digits;
        if (digits == at || (digits > 0 && std::isalnum(static_cast<unsigned char>(paragraph[digits - 1])) != 0)) {
          continue;
        }
        ++stated;
        EXPECT_EQ(paragraph.substr(digits, at - digits), std::to_string(seconds))
            << document << ": \"..." << paragraph.substr(digits > 80 ? digits - 80 : 0, std::min<std::size_t>(digits, 80) + 20)
            << "...\"";
      }
    }
    EXPECT_GE(stated, 3) << document << " states the lock's bound in fewer places than it did";
  }
}

}  // namespace
}  // namespace dictumix::testing
