// Whole runs of the built dictumix-quotes init in a fresh directory: the
// set-up it makes, byte for byte and mode for mode, runs; a directory that
// holds a set-up already, a link planted on the way, an unknown group or an
// unreadable fortune file leave nothing made.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/quotes/quotes_run.h"
#include "tests/support/temporary_accounts.h"
#include "tests/support/test_files.h"

namespace dictumix::quotes {
namespace {

using dictumix::testing::FileExists;
using dictumix::testing::ReadFile;
using dictumix::testing::RunCommandLine;
using dictumix::testing::RunResult;
using dictumix::testing::ScratchDirectory;
using dictumix::testing::TemporaryAccounts;
using dictumix::testing::WriteFile;
using testing::RunQuotes;

const std::string kExamples = std::string(DICTUMIX_SOURCE_DIR) + "/examples/";
const char* const kSetUpFiles[] = {"dictumix.cfg", "quotes.txt", "quote1.num", "bulletin.ans", "bulletin.asc"};

// Every file under the current directory with its mode, owner, size and
// modification time.
std::string Listing() {
  return RunCommandLine({"find", ".", "-mindepth", "1", "-printf", "%p %m %u %g %s %T@\n"}).output;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

gid_t GroupOf(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_gid : static_cast<gid_t>(-1);
}

// Without --from the set-up is the shipped example's, with empty display
// files and the counter at 1, in modes the umask gives; it prints what it
// made and the line for a logon script, and a run there completes.
TEST(InitProgramTest, MakesTheExamplesSetUpThatARunTakes) {
  ScratchDirectory directory;
  const mode_t mask = umask(022);
  const RunResult made = RunQuotes({"init", "bbs"});
  umask(mask);
  ASSERT_EQ(made.exitStatus, 0) << made.errors;
  EXPECT_EQ(made.errors, "");
  EXPECT_EQ(ReadFile("bbs/dictumix.cfg"), ReadFile(kExamples + "dictumix.cfg"));
  EXPECT_EQ(ReadFile("bbs/quotes.txt"), ReadFile(kExamples + "quotes.txt"));
  EXPECT_EQ(ReadFile("bbs/quote1.num"), " 1 \r\n");
  EXPECT_EQ(ReadFile("bbs/bulletin.ans"), "");
  EXPECT_EQ(ReadFile("bbs/bulletin.asc"), "");
  EXPECT_EQ(ModeOf("bbs"), 0755u);
  for (const char* name : kSetUpFiles) EXPECT_EQ(ModeOf(std::string("bbs/") + name), 0644u) << name;
  const std::string place = directory.Path() + "/bbs";
  EXPECT_NE(made.output.find("made a set-up in " + place + ":\n"), std::string::npos) << made.output;
  EXPECT_NE(made.output.find("quotes.txt    the quote file: 36 quotations of the shipped example\n"),
            std::string::npos)
      << made.output;
  EXPECT_NE(made.output.find("\n  (cd " + place + " && dictumix dictumix.cfg </dev/null)\n"), std::string::npos)
      << made.output;

  ASSERT_EQ(chdir("bbs"), 0);
  const RunResult run = dictumix::testing::RunDictumix({"dictumix.cfg"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(ReadFile("quote1.num"), " 2 \r\n");
  EXPECT_NE(ReadFile("bulletin.asc").find("The unexamined life is not worth living."), std::string::npos);
  const RunResult check = RunQuotes({"check", "dictumix.cfg"});
  EXPECT_EQ(check.exitStatus, 0) << check.output;
}

// --from imports the fortune files through import itself: the quote file
// is the one `import -o` makes of them, and import's summary is said.
TEST(InitProgramTest, ImportsTheFortuneFilesGiven) {
  ScratchDirectory directory;
  WriteFile("one", "Know thyself.\n\t-- Delphi\n%\nA second one.\n");
  WriteFile("two", "From the second file \xE2\x80\x94 with a dash.\n\t-- Someone\n");
  const RunResult made = RunQuotes({"init", "--from", "one", "bbs", "--from=two"});
  ASSERT_EQ(made.exitStatus, 0) << made.errors;
  EXPECT_EQ(made.errors, "dictumix-quotes: kept 3 of 3 quotations\n");
  ASSERT_EQ(RunQuotes({"import", "-o", "expected.txt", "one", "two"}).exitStatus, 0);
  EXPECT_EQ(ReadFile("bbs/quotes.txt"), ReadFile("expected.txt"));
  EXPECT_NE(made.output.find("quotes.txt    the quote file: 3 quotations\n"), std::string::npos) << made.output;
}

// With --group: the directory 2775 of the group, the files a run writes 664
// of it, the configuration and the quote file 644; whatever the umask.
TEST(InitProgramTest, AGroupsSetUpHasTheModesASharedRotationNeeds) {
  TemporaryAccounts accounts(1);
  if (!accounts.Ready()) GTEST_SKIP() << accounts.Problem();
  ScratchDirectory directory;
  const mode_t mask = umask(077);
  const RunResult made = RunQuotes({"init", "bbs", "--group", accounts.Group()});
  umask(mask);
  ASSERT_EQ(made.exitStatus, 0) << made.errors;
  EXPECT_NE(made.output.find("for a rotation shared by the group " + accounts.Group() + ":\n"), std::string::npos);
  EXPECT_NE(made.output.find("drwxrwsr-x root " + accounts.Group() + "  " + directory.Path() + "/bbs/\n"),
            std::string::npos)
      << made.output;
  const gid_t group = GroupOf("bbs");
  EXPECT_EQ(ModeOf("bbs"), 02775u);
  struct Expected {
    const char* name;
    mode_t mode;
  };
  for (const Expected& file : {Expected{"dictumix.cfg", 0644}, Expected{"quotes.txt", 0644},
                               Expected{"quote1.num", 0664}, Expected{"bulletin.ans", 0664},
                               Expected{"bulletin.asc", 0664}}) {
    const std::string path = std::string("bbs/") + file.name;
    EXPECT_EQ(ModeOf(path), file.mode) << file.name;
    EXPECT_EQ(GroupOf(path), group) << file.name;
  }
  // An existing directory is given the group and the mode too.
  ASSERT_EQ(mkdir("old", 0700), 0);
  ASSERT_EQ(RunQuotes({"init", "old", "--group", accounts.Group()}).exitStatus, 0);
  EXPECT_EQ(ModeOf("old"), 02775u);
  EXPECT_EQ(GroupOf("old"), group);
  // One whose set-up fails gets its own back.
  ASSERT_EQ(mkdir("kept", 0750), 0);
  EXPECT_EQ(RunQuotes({"init", "kept", "--group", accounts.Group(), "--from", "missing"}).exitStatus, 1);
  EXPECT_EQ(ModeOf("kept"), 0750u);
  EXPECT_EQ(GroupOf("kept"), 0u);
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* prepare;   // shell commands run first, in the scratch directory
  const char* message;   // the first line on the standard error
};

// Prepares `c` in a fresh directory and runs it: the refusal says why,
// makes nothing and changes nothing.
void ExpectRefused(const RefusedCase& c) {
  SCOPED_TRACE(c.name);
  ScratchDirectory directory;
  ASSERT_EQ(mkdir("private", 0700), 0);
  ASSERT_EQ(RunCommandLine({"sh", "-c", c.prepare}).exitStatus, 0);
  const std::string before = Listing();
  const RunResult refused = RunQuotes(c.arguments);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors.substr(0, refused.errors.find('\n') + 1), c.message) << refused.errors;
  EXPECT_TRUE(refused.errors.ends_with("dictumix-quotes: init: no set-up made\n")) << refused.errors;
  EXPECT_EQ(Listing(), before);
}

// Each refusal says why, makes nothing and changes nothing: not in the
// directory, not where a planted link leads.
TEST(InitProgramTest, RefusesAndMakesNothing) {
  const RefusedCase kCases[] = {
      {"a directory holding a configuration", {"init", "bbs"}, "mkdir bbs && echo old > bbs/dictumix.cfg",
       "dictumix-quotes: init: bbs already holds dictumix.cfg: init makes a set-up only where there is none, and "
       "changes nothing here\n"},
      {"a directory holding a quote file and a counter", {"init", "bbs/"},
       "mkdir bbs && echo old > bbs/quotes.txt && echo 3 > bbs/quote1.num",
       "dictumix-quotes: init: bbs already holds quotes.txt, quote1.num: init makes a set-up only where there is "
       "none, and changes nothing here\n"},
      {"a link planted at a file's name", {"init", "bbs"}, "mkdir bbs && ln -s ../private/x bbs/bulletin.ans",
       "dictumix-quotes: init: bbs already holds bulletin.ans: init makes a set-up only where there is none, and "
       "changes nothing here\n"},
      {"no such group", {"init", "bbs", "--group", "no-such-group-here"}, "true",
       "dictumix-quotes: init: no group no-such-group-here in /etc/group (a group number is taken too)\n"},
      {"a fortune file that cannot be read", {"init", "bbs", "--from", "missing"}, "true",
       "dictumix-quotes: missing: cannot be read: No such file or directory\n"},
      {"a fortune file without a quotation", {"init", "bbs", "--from", "empty"}, ": > empty",
       "dictumix-quotes: kept 0 of 0 quotations\n"},
      {"a file in the directory's place", {"init", "bbs"}, "echo x > bbs",
       "dictumix-quotes: init: bbs: cannot be opened as a directory: Not a directory\n"},
      {"a missing directory on the way", {"init", "gone/bbs"}, "true",
       "dictumix-quotes: init: gone/bbs: cannot be made: No such file or directory\n"},
      {"a symbolic link to nowhere as the directory", {"init", "bbs"}, "ln -s gone/bbs bbs",
       "dictumix-quotes: init: bbs: cannot be made: it is a symbolic link to gone/bbs, which does not exist; make "
       "that directory first, or give another DIR\n"},
  };
  for (const RefusedCase& c : kCases) ExpectRefused(c);
}

// Another user's link on the way to the set-up's directory, or as the
// directory, in a directory others may write to, and a directory of
// another user: refused, nothing made where it leads. Only root can give
// the link or the directory to another user.
TEST(InitProgramTest, RefusesAnotherUsersLinkAndMakesNothing) {
  if (!dictumix::testing::RunAsRoot()) GTEST_SKIP() << dictumix::testing::kNeedsRoot;
  const RefusedCase kCases[] = {
      {"another user's link on the way, in a sticky directory", {"init", "tmp/bbs/new"},
       "mkdir -m 1777 tmp && ln -s ../private tmp/bbs && chown -h 65534 tmp/bbs",
       "dictumix-quotes: init: tmp/bbs: a symbolic link of another user (nobody) in a directory others may write "
       "to, which the run does not follow, on the way to tmp/bbs/new (the set-up's directory); if it is meant to "
       "be there, give it to the directory's owner: chown -h root tmp/bbs\n"},
      {"another user's link as the directory", {"init", "tmp/bbs"},
       "mkdir -m 1777 tmp && ln -s ../private tmp/bbs && chown -h 65534 tmp/bbs",
       "dictumix-quotes: init: tmp/bbs: a symbolic link of another user (nobody) in a directory others may write "
       "to, which the run does not follow (the set-up's directory); if it is meant to be there, give it to the "
       "directory's owner: chown -h root tmp/bbs\n"},
      {"a directory of another user", {"init", "bbs", "--group", "0"}, "mkdir -m 777 bbs && chown 65534 bbs",
       "dictumix-quotes: init: bbs: the directory is nobody's, not root's: its owner could replace every file of "
       "the set-up, and the links it plants there are followed by every run; make the set-up in a directory of "
       "your own (chown root bbs) or root's\n"},
  };
  for (const RefusedCase& c : kCases) ExpectRefused(c);
}

// The user's own link, in a directory others may write to, is followed as
// a run follows it: the set-up is made where it leads.
TEST(InitProgramTest, FollowsTheUsersOwnLink) {
  ScratchDirectory directory;
  ASSERT_EQ(RunCommandLine({"sh", "-c", "mkdir -m 1777 tmp && mkdir real && ln -s ../real tmp/bbs"}).exitStatus, 0);
  const RunResult made = RunQuotes({"init", "tmp/bbs"});
  EXPECT_EQ(made.exitStatus, 0) << made.errors;
  EXPECT_EQ(ReadFile("real/dictumix.cfg"), ReadFile(kExamples + "dictumix.cfg"));
}

// A user who is not a member of the group cannot give a directory to it:
// what was made is taken back, the directory made for it too.
TEST(InitProgramTest, ASetUpThatCannotBeGivenToTheGroupIsTakenBack) {
  TemporaryAccounts accounts(1);
  if (!accounts.Ready()) GTEST_SKIP() << accounts.Problem();
  ScratchDirectory directory;
  ASSERT_EQ(chmod(".", 0777), 0);
  const RunResult refused = RunCommandLine(
      dictumix::testing::Unprivileged({testing::QuotesBinary(), "init", "bbs", "--group", accounts.Group()}));
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.errors, "dictumix-quotes: init: bbs: cannot be given to the group " + accounts.Group() +
                                ": Operation not permitted (its owner may, as a member of the group, or root)\n"
                                "dictumix-quotes: init: no set-up made\n");
  EXPECT_FALSE(FileExists("bbs"));
}

// A set-up whose summary cannot reach the standard output (a full disk, a
// closed pipe) is not left made without a word: init says why and takes
// it back, as its exit status 1 promises.
TEST(InitProgramTest, ASummaryThatCannotBeWrittenTakesTheSetUpBack) {
  ScratchDirectory directory;
  const RunResult refused =
      RunCommandLine({"sh", "-c", std::string("exec \"$0\" init bbs >/dev/full"), testing::QuotesBinary()});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.errors, "dictumix-quotes: init: cannot write the standard output: No space left on device\n"
                            "dictumix-quotes: init: no set-up made\n");
  EXPECT_FALSE(FileExists("bbs"));
}

// The contents of /proc/PID/wchan: what the process `pid` sleeps in.
std::string WaitChannel(pid_t pid) { return ReadFile("/proc/" + std::to_string(pid) + "/wchan"); }

// init stopped in the middle of a long import (here killed while it waits
// for more of its fortune file from a FIFO) leaves no part of the quote
// file, so that init can be run again there at once.
TEST(InitProgramTest, AnInitKilledInItsImportLeavesNoPartOfTheQuoteFile) {
  ScratchDirectory directory;
  ASSERT_EQ(mkfifo("feed", 0600), 0);
  const pid_t init = dictumix::testing::StartCommand({testing::QuotesBinary(), "init", "bbs", "--from", "feed"},
                                                     "made.txt");
  const int feed = open("feed", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  const std::string first = "Know thyself.\n-- Delphi\n%\n";
  ASSERT_EQ(write(feed, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // The event: init asleep reading the FIFO, the first quotation taken.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (WaitChannel(init).find("pipe_read") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_NE(WaitChannel(init).find("pipe_read"), std::string::npos) << "init never waited for the FIFO";
  ASSERT_EQ(kill(init, SIGKILL), 0);
  EXPECT_EQ(dictumix::testing::WaitForCommand(init), 128 + SIGKILL);
  close(feed);
  for (const char* name : kSetUpFiles) EXPECT_FALSE(FileExists(std::string("bbs/") + name)) << name;
  const RunResult again = RunQuotes({"init", "bbs"});
  EXPECT_EQ(again.exitStatus, 0) << again.errors;
}

// The command line: exactly one DIR, options with their values.
TEST(InitProgramTest, CommandLine) {
  ScratchDirectory directory;
  struct UsageCase {
    std::vector<std::string> arguments;
    const char* problem;
  };
  const UsageCase kCases[] = {
      {{"init"}, "dictumix-quotes: init: give exactly one DIR\n"},
      {{"init", "a", "b"}, "dictumix-quotes: init: give exactly one DIR\n"},
      {{"init", "a", "--group"}, "dictumix-quotes: init: --group needs a value\n"},
      {{"init", "a", "--from="}, "dictumix-quotes: init: --from needs a value\n"},
      {{"init", "a", "--force"}, "dictumix-quotes: init: unknown option --force\n"},
  };
  for (const UsageCase& c : kCases) {
    const RunResult result = RunQuotes(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.problem;
    EXPECT_TRUE(result.errors.starts_with(c.problem)) << result.errors;
  }
  EXPECT_FALSE(FileExists("a"));
  const RunResult help = RunQuotes({"init", "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.output.find("dictumix-quotes init DIR [--group GROUP] [--from FILE]..."), std::string::npos);
  // "--" ends the options: a directory named like one.
  EXPECT_EQ(RunQuotes({"init", "--", "--odd"}).exitStatus, 0);
  EXPECT_TRUE(FileExists("--odd/dictumix.cfg"));
}

}  // namespace
}  // namespace dictumix::quotes
