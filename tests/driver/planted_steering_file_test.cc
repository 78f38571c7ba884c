// A shared rotation made by `dictumix-quotes init --group`, in which a
// member renames the configuration or the quote file away and puts their
// own in its place (or a directory of their own holding one): another
// member's run and root's fail with 75, naming the file, its owner and the
// fix, and write nothing where the planted configuration points; check
// says so too. The directory owner's and root's files are still read, and
// a member's own configuration in their own directory as well. Three
// members and their group are made for the test and removed after it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temporary_accounts.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

// What the member who plants files (member 1) puts in place of the
// configuration: its display file is member 0's private file.
constexpr char kPlantedConfig[] =
    "x\r\ny\r\n../private/secret\r\nbulletin.asc\r\nquotes.txt\r\necho planted\r\n\r\n\r\n";
constexpr char kSecret[] = "member 0's own file\n";

class PlantedSteeringFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!accounts_.Ready()) GTEST_SKIP() << accounts_.Problem();
    ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
    const RunResult made = RunCommandLine({DICTUMIX_QUOTES_BINARY, "init", "bbs", "--group", accounts_.Group()});
    ASSERT_EQ(made.exitStatus, 0) << made.errors;
    // Member 0's private file, where the planted configuration points.
    ASSERT_EQ(mkdir("private", 0700), 0);
    WriteFile("private/secret", kSecret);
    ASSERT_EQ(RunCommandLine({"chown", "-R", accounts_.Member(0), "private"}).exitStatus, 0);
    ASSERT_EQ(chdir("bbs"), 0);
  }

  // `command` as member `k` in the set-up, through the shell.
  RunResult ShellAs(int k, const std::string& command) {
    return RunCommandLine(accounts_.As(k, {"sh", "-c", command}));
  }
  // A run of dictumix as member `k` (root for -1) on `config`.
  RunResult RunAs(int k, const std::string& config = "dictumix.cfg") {
    if (k < 0) return RunCommandLine({DICTUMIX_BINARY, config});
    return RunCommandLine(accounts_.As(k, {DICTUMIX_BINARY, config}));
  }
  RunResult CheckAs(int k, const std::string& config = "dictumix.cfg") {
    if (k < 0) return RunCommandLine({DICTUMIX_QUOTES_BINARY, "check", config});
    return RunCommandLine(accounts_.As(k, {DICTUMIX_QUOTES_BINARY, "check", config}));
  }

  // The diagnostic of a run refusing `name`, a `kind` ("file", "directory")
  // of member 1 in the set-up's directory (owned by root), which the run
  // does not `action`; `then` goes between the suspicion and the remedy.
  std::string Refusal(const std::string& name, const std::string& kind, const std::string& action,
                      const std::string& then) const {
    return "dictumix: " + name + ": a " + kind + " of another user (" + accounts_.Member(1) +
           ") in a directory others may write to, which the run does not " + action +
           ": another user may have put it there" + then +
           "; if it is meant to be there, give it to the directory's owner: chown " +
           (kind == "directory" ? "-R " : "") + "root " + name +
           ", or move it to a directory that only trusted users may write\n";
  }

  // Nothing written where the planted configuration points, nor the
  // counter moved.
  void ExpectNothingWritten(int counter) {
    EXPECT_EQ(ReadFile("../private/secret"), kSecret);
    EXPECT_EQ(std::stoi(ReadFile("quote1.num")), counter);
  }

  TemporaryAccounts accounts_{3};  // member 1 plants; member 2 owns the directory in one test
  ScratchDirectory scratch_;
};

TEST_F(PlantedSteeringFileTest, AnotherMembersConfigurationIsRefusedByMembersAndRoot) {
  const int counter = std::stoi(ReadFile("quote1.num"));
  ASSERT_EQ(ShellAs(1, "mv dictumix.cfg x && printf '" + std::string("x\\r\\ny\\r\\n../private/secret\\r\\n"
                       "bulletin.asc\\r\\nquotes.txt\\r\\necho planted\\r\\n\\r\\n\\r\\n") + "' > dictumix.cfg")
                .exitStatus,
            0);
  ASSERT_EQ(ReadFile("dictumix.cfg"), kPlantedConfig);
  const std::string refusal =
      Refusal("dictumix.cfg", "file", "read", " (the configuration file named on the command line)");
  for (int k : {0, -1}) {
    const RunResult run = RunAs(k);
    EXPECT_EQ(run.exitStatus, 75) << k << ": " << run.errors;
    EXPECT_EQ(run.errors, refusal) << k;
    ExpectNothingWritten(counter);
    const RunResult check = CheckAs(k);
    EXPECT_EQ(check.exitStatus, 1) << check.output;
    EXPECT_NE(check.output.find("dictumix.cfg:1: the configuration file \"dictumix.cfg\" is a file of another user (" +
                                accounts_.Member(1) + ")"),
              std::string::npos)
        << check.output;
  }
}

TEST_F(PlantedSteeringFileTest, AnotherMembersQuoteFileIsRefusedByMembersAndRoot) {
  const int counter = std::stoi(ReadFile("quote1.num"));
  const std::string ansi = ReadFile("bulletin.ans");
  ASSERT_EQ(ShellAs(1, "cp quotes.txt q && mv q quotes.txt").exitStatus, 0);
  const std::string refusal = Refusal("quotes.txt", "file", "read", " (the quote file named in dictumix.cfg line 5)");
  for (int k : {0, -1}) {
    const RunResult run = RunAs(k);
    EXPECT_EQ(run.exitStatus, 75) << k << ": " << run.errors;
    EXPECT_EQ(run.errors, refusal) << k;
    EXPECT_EQ(std::stoi(ReadFile("quote1.num")), counter);
    EXPECT_EQ(ReadFile("bulletin.ans"), ansi);
    EXPECT_EQ(CheckAs(k).exitStatus, 1);
  }
  EXPECT_EQ(RunAs(1).exitStatus, 0);  // the member's own quotations, for the member's own runs
}

// A directory of the member's own in the shared one, holding a
// configuration of theirs: refused at the directory, by members and root.
TEST_F(PlantedSteeringFileTest, AnotherMembersDirectoryOnTheWayIsRefused) {
  ASSERT_EQ(ShellAs(1, "mkdir sub && printf '" + std::string("x\\r\\ny\\r\\n../../private/secret\\r\\n"
                       "bulletin.asc\\r\\n../quotes.txt\\r\\n\\r\\n\\r\\n\\r\\n") + "' > sub/dictumix.cfg")
                .exitStatus,
            0);
  const int counter = std::stoi(ReadFile("quote1.num"));
  const std::string refusal =
      Refusal("sub", "directory", "enter",
              ", on the way to sub/dictumix.cfg (the configuration file named on the command line)");
  for (int k : {0, -1}) {
    const RunResult run = RunAs(k, "sub/dictumix.cfg");
    EXPECT_EQ(run.exitStatus, 75) << k << ": " << run.errors;
    EXPECT_EQ(run.errors, refusal) << k;
    ExpectNothingWritten(counter);
    const RunResult check = CheckAs(k, "sub/dictumix.cfg");
    EXPECT_EQ(check.exitStatus, 1) << check.output;
    EXPECT_NE(check.output.find("\"sub\" on the way to it is a directory of another user"), std::string::npos)
        << check.output;
  }
}

// Root's configuration (init's) and the directory owner's are read by
// every member; a member's own set-up in their own 0755 directory by the
// member and by root.
TEST_F(PlantedSteeringFileTest, TrustedUsersFilesAreRead) {
  for (int k : {0, 1, -1}) {
    const RunResult run = RunAs(k);
    EXPECT_EQ(run.exitStatus, 0) << k << ": " << run.errors;
  }
  ASSERT_EQ(RunCommandLine({"chown", accounts_.Member(2), ".", "dictumix.cfg", "quotes.txt"}).exitStatus, 0);
  for (int k : {0, 1, 2, -1}) {
    const RunResult run = RunAs(k);
    EXPECT_EQ(run.exitStatus, 0) << k << ": " << run.errors;
    EXPECT_EQ(CheckAs(k).exitStatus, 0) << k;
  }
  ASSERT_EQ(mkdir("../own", 0755), 0);
  ASSERT_EQ(RunCommandLine({"chown", accounts_.Member(0), "../own"}).exitStatus, 0);
  ASSERT_EQ(ShellAs(0, "cp dictumix.cfg quotes.txt quote1.num ../own/").exitStatus, 0);
  ASSERT_EQ(chdir("../own"), 0);
  for (int k : {0, -1}) {
    const RunResult run = RunAs(k);
    EXPECT_EQ(run.exitStatus, 0) << k << ": " << run.errors;
  }
}

}  // namespace
}  // namespace dictumix::testing
