// A rotation that the members of a group share, made by `dictumix-quotes
// init --group`: every member's run completes, one after the other and
// many at once, and the counter moves on once a run; links root made there
// are followed, another member's are refused with its owner's name; a file
// a member cannot write, and check's view of it, name what the rotation
// needs. Two members and their group are made for the test and removed
// after it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temporary_accounts.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

constexpr int kQuotations = 100;
// The configuration's line 7, the last line of each display file.
constexpr char kPostFrame[] = "Press any key to go on\r\n";

class SharedRotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!accounts_.Ready()) GTEST_SKIP() << accounts_.Problem();
    // The members pass through the scratch directory to the set-up.
    ASSERT_EQ(chmod(scratch_.Path().c_str(), 0755), 0);
    std::string fortunes;
    for (int k = 1; k <= kQuotations; ++k) {
      fortunes += "Quotation number " + std::to_string(k) + ".\n\t-- Author " + std::to_string(k) + "\n%\n";
    }
    WriteFile("fortunes", fortunes);
    const RunResult made = RunCommandLine(
        {DICTUMIX_QUOTES_BINARY, "init", "bbs", "--group", accounts_.Group(), "--from", "fortunes"});
    ASSERT_EQ(made.exitStatus, 0) << made.errors;
    bbs_ = scratch_.Path() + "/bbs";
    ASSERT_EQ(chdir(bbs_.c_str()), 0);
  }

  // A run of dictumix as member `k` in the set-up.
  RunResult RunAs(int k) { return RunCommandLine(accounts_.As(k, {DICTUMIX_BINARY, "dictumix.cfg"})); }

  static int Counter() { return std::stoi(ReadFile("quote1.num")); }

  // Mode and group of `name` are what init gave it.
  void ExpectShared(const char* name, mode_t mode) {
    struct stat status {};
    ASSERT_EQ(stat(name, &status), 0) << name;
    EXPECT_EQ(status.st_mode & 07777, mode) << name;
    struct stat directory {};
    ASSERT_EQ(stat(".", &directory), 0);
    EXPECT_EQ(status.st_gid, directory.st_gid) << name;
  }

  TemporaryAccounts accounts_{3};  // two members, and the directory's owner for one test
  ScratchDirectory scratch_;
  std::string bbs_;
};

TEST_F(SharedRotationTest, EveryMembersRunCompletesAndMovesTheCounterOnOnce) {
  // One after the other.
  for (int run = 0; run < 6; ++run) {
    const int before = Counter();
    const RunResult result = RunAs(run % 2);
    ASSERT_EQ(result.exitStatus, 0) << "run " << run << " as " << accounts_.Member(run % 2) << ": "
                                    << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(Counter(), before + 1);
    EXPECT_NE(ReadFile("bulletin.asc").find("Quotation number " + std::to_string(before) + "."), std::string::npos);
  }
  // Twenty of each at once.
  const int before = Counter();
  ASSERT_EQ(mkdir("../logs", 0755), 0);
  std::vector<pid_t> runs;
  for (int k = 0; k < 40; ++k) {
    std::vector<std::string> command{"sh", "-c", "exec \"$@\" 2>&1", "sh"};
    for (const std::string& word : accounts_.As(k % 2, {DICTUMIX_BINARY, "dictumix.cfg"})) command.push_back(word);
    runs.push_back(StartCommand(command, "../logs/" + std::to_string(k)));
  }
  for (std::size_t k = 0; k < runs.size(); ++k) {
    EXPECT_EQ(WaitForCommand(runs[k]), 0) << ReadFile("../logs/" + std::to_string(k));
  }
  EXPECT_EQ(Counter(), before + 40);
  // Each display file is one whole bulletin, with the mode and group init
  // gave it, and no new file is left over.
  for (const char* name : {"bulletin.ans", "bulletin.asc"}) {
    const std::string bytes = ReadFile(name);
    EXPECT_TRUE(bytes.ends_with(kPostFrame)) << name;
    EXPECT_EQ(bytes.find(kPostFrame), bytes.size() - sizeof kPostFrame + 1) << name;
    ExpectShared(name, 0664);
  }
  ExpectShared("quote1.num", 0664);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".dictumix-")) << entry.path();
  }
}

// Links root made in the group's 2775 directory, owned by a member (the
// board's own user, say), are followed by every member, the directory's
// owner too; a member's link is followed in that member's runs and refused
// in another's, named with its owner.
TEST_F(SharedRotationTest, RootsLinksAreFollowedAndAnotherMembersAreRefusedByName) {
  const std::string setting = ReadFile("/proc/sys/fs/protected_hardlinks");
  if (setting.empty() || setting[0] == '0') GTEST_SKIP() << "users may link to files they do not own here";
  ASSERT_EQ(RunCommandLine({"chown", accounts_.Member(2), "."}).exitStatus, 0);
  ExpectShared(".", 02775);
  ASSERT_EQ(mkdir("../library", 0755), 0);
  ASSERT_EQ(rename("quotes.txt", "../library/quotes.txt"), 0);
  ASSERT_EQ(symlink("../library/quotes.txt", "quotes.txt"), 0);  // root's
  for (int k : {0, 1, 2}) {
    const RunResult result = RunAs(k);
    EXPECT_EQ(result.exitStatus, 0) << accounts_.Member(k) << ": " << result.errors;
  }
  // A hard link root made.
  ASSERT_EQ(unlink("quotes.txt"), 0);
  ASSERT_EQ(link("../library/quotes.txt", "quotes.txt"), 0);
  for (int k : {0, 1, 2}) {
    const RunResult result = RunAs(k);
    EXPECT_EQ(result.exitStatus, 0) << accounts_.Member(k) << ": " << result.errors;
  }
  // Member 0's own link.
  ASSERT_EQ(unlink("quotes.txt"), 0);
  ASSERT_EQ(RunCommandLine(accounts_.As(0, {"ln", "-s", "../library/quotes.txt", "quotes.txt"})).exitStatus, 0);
  const int before = Counter();
  EXPECT_EQ(RunAs(0).exitStatus, 0);
  const RunResult refused = RunAs(1);
  EXPECT_EQ(refused.exitStatus, 75);
  EXPECT_EQ(refused.errors, "dictumix: quotes.txt: a symbolic link of another user (" + accounts_.Member(0) +
                                ") in a directory others may write to, which the run does not follow (the quote "
                                "file named in dictumix.cfg line 5); if it is meant to be there, give it to the "
                                "directory's owner: chown -h " + accounts_.Member(2) + " quotes.txt\n");
  EXPECT_EQ(Counter(), before + 1);
}

// A display file or counter that a member's run cannot write names its
// owner, mode and group and what the shared rotation needs; check warns of
// it for the member who can still write it (exit 0, as that member's runs
// complete) and reports it as a problem for the one who cannot (exit 1).
TEST_F(SharedRotationTest, AFileAMemberCannotWriteIsNamedWithWhatTheRotationNeeds) {
  ASSERT_EQ(RunAs(0).exitStatus, 0);  // bulletin.asc is member 0's now, 0664
  ASSERT_EQ(RunCommandLine(accounts_.As(0, {"chmod", "644", "bulletin.asc"})).exitStatus, 0);
  const std::string owner = accounts_.Member(0);
  const std::string group = accounts_.Group();
  const int before = Counter();
  const RunResult refused = RunAs(1);
  EXPECT_EQ(refused.exitStatus, 75);
  EXPECT_EQ(refused.errors, "dictumix: bulletin.asc: Permission denied (the plain file named in dictumix.cfg line 4; "
                            "the file is " + owner + "'s, mode 0644, group " + group + "; in a rotation shared by "
                            "the group " + group + ", which may write the directory, each run writes it: chmod g+w "
                            "bulletin.asc (as " + owner + " or root), or make the set-up with dictumix-quotes "
                            "init)\n");
  EXPECT_EQ(Counter(), before);

  const RunResult warned = RunCommandLine(accounts_.As(0, {DICTUMIX_QUOTES_BINARY, "check", "dictumix.cfg"}));
  EXPECT_EQ(warned.exitStatus, 0) << warned.output;
  EXPECT_NE(warned.output.find("dictumix.cfg:4: warning: the plain file \"bulletin.asc\" is " + owner +
                               "'s, mode 0644, group " + group + ", in a directory that the group " + group +
                               " may write: runs of other members fail with 75"),
            std::string::npos)
      << warned.output;
  const RunResult failed = RunCommandLine(accounts_.As(1, {DICTUMIX_QUOTES_BINARY, "check", "dictumix.cfg"}));
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  EXPECT_NE(failed.output.find("dictumix.cfg:4: the plain file \"bulletin.asc\" cannot be written: every run fails "
                               "with \"Path/File access error\""),
            std::string::npos)
      << failed.output;

  // Made writable by the group again, both members' runs complete.
  ASSERT_EQ(RunCommandLine(accounts_.As(0, {"chmod", "g+w", "bulletin.asc"})).exitStatus, 0);
  EXPECT_EQ(RunAs(1).exitStatus, 0);
  EXPECT_EQ(RunAs(0).exitStatus, 0);
  EXPECT_EQ(RunCommandLine({DICTUMIX_QUOTES_BINARY, "check", "dictumix.cfg"}).output.find("warning"),
            std::string::npos);
}

// A display file removed from the set-up is made anew by the next run
// writable by the group whatever the umask, and check, judging the first
// run as the run itself makes the file, warns of nothing.
TEST_F(SharedRotationTest, ADisplayFileMadeAgainIsTheGroupsAndCheckForeseesIt) {
  ASSERT_EQ(unlink("bulletin.asc"), 0);
  const auto underUmask022 = [](std::vector<std::string> command) {
    command.insert(command.begin(), {"sh", "-c", "umask 022 && exec \"$0\" \"$@\""});
    return command;
  };
  const RunResult checked =
      RunCommandLine(accounts_.As(0, underUmask022({DICTUMIX_QUOTES_BINARY, "check", "dictumix.cfg"})));
  EXPECT_EQ(checked.exitStatus, 0) << checked.output;
  EXPECT_EQ(checked.output.find("warning"), std::string::npos) << checked.output;
  ASSERT_EQ(RunCommandLine(accounts_.As(0, underUmask022({DICTUMIX_BINARY, "dictumix.cfg"}))).exitStatus, 0);
  ExpectShared("bulletin.asc", 0664);
  EXPECT_EQ(RunAs(1).exitStatus, 0);
}

}  // namespace
}  // namespace dictumix::testing
