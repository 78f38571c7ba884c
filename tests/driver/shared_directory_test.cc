// In a directory that other users may write to, a symbolic link or a FIFO
// planted by another user is not followed or opened: the run fails with 75
// and what the link leads to is unchanged. A link of the run's own user, or
// of the directory's owner, or one in a directory nobody else may write, is
// followed as ever. The rule holds at every step of a name, a directory as
// well as the last step, and for a file of another user with other hard
// links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/base/account_names.h"
#include "tests/support/test_files.h"

namespace dictumix::testing {
namespace {

constexpr char kConfig[] = "Left\r\nRight\r\nrun.ans\r\nrun.asc\r\nquotes.txt\r\n\r\n\r\nSub\r\n";
constexpr char kTarget[] = "private/target";
constexpr char kTargetBytes[] = " 5 \r\nnot to be written through a planted link\r\n";
constexpr uid_t kOther = 65534;

enum class Planted { kLink, kFifo };

struct SharedCase {
  const char* name;
  mode_t directoryMode;   // the run's directory
  uid_t directoryOwner;
  const char* plantedAs;  // the run file's name that is planted
  Planted what;
  uid_t plantedOwner;
  int status;
};

TEST(SharedDirectoryTest, PlantedLinksAndFifosAreRefused) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  const SharedCase kCases[] = {
      {"ANSI file a link of another user, world-writable directory", 0777, 0, "run.ans", Planted::kLink, kOther,
       75},
      {"ANSI file a link of another user, sticky directory", 01777, 0, "run.ans", Planted::kLink, kOther, 75},
      {"plain file a link of another user, group-writable directory", 0775, 0, "run.asc", Planted::kLink, kOther,
       75},
      {"counter file a link of another user", 0777, 0, "quote1.num", Planted::kLink, kOther, 75},
      {"quote file a link of another user", 01777, 0, "quotes.txt", Planted::kLink, kOther, 75},
      {"plain file a FIFO of another user", 01777, 0, "run.asc", Planted::kFifo, kOther, 75},
      {"quote file a FIFO of another user", 0777, 0, "quotes.txt", Planted::kFifo, kOther, 75},
      {"a link of the run's own user", 0777, 0, "run.ans", Planted::kLink, 0, 0},
      {"a link of the directory's owner", 0777, kOther, "run.ans", Planted::kLink, kOther, 0},
      {"a link in a directory others may not write", 0755, 0, "run.ans", Planted::kLink, kOther, 0},
  };
  for (const SharedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    WriteFile("run.cfg", kConfig);
    WriteFile("quotes.txt", "A\r\nB\r\n");
    WriteFile("quote1.num", " 1 \r\n");
    ASSERT_EQ(mkdir("private", 0755), 0);
    WriteFile(kTarget, kTargetBytes);
    std::remove(c.plantedAs);
    if (c.what == Planted::kLink) {
      ASSERT_EQ(symlink(kTarget, c.plantedAs), 0);
    } else {
      ASSERT_EQ(mkfifo(c.plantedAs, 0666), 0);
    }
    ASSERT_EQ(lchown(c.plantedAs, c.plantedOwner, c.plantedOwner), 0);
    ASSERT_EQ(chown(directory.Path().c_str(), c.directoryOwner, 0), 0);
    ASSERT_EQ(chmod(directory.Path().c_str(), c.directoryMode), 0);

    const RunResult result = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, "run.cfg"});
    EXPECT_EQ(result.exitStatus, c.status) << Escaped(result.output);
    struct stat planted {};
    ASSERT_EQ(lstat(c.plantedAs, &planted), 0) << "the planted name is gone";
    EXPECT_EQ(c.what == Planted::kLink ? S_ISLNK(planted.st_mode) : S_ISFIFO(planted.st_mode), true);
    if (c.status != 0) {
      EXPECT_TRUE(EndsWithFailureReport(result.output, "Path/File access error"));
      EXPECT_EQ(Escaped(ReadFile(kTarget)), Escaped(kTargetBytes));
      if (std::string(c.plantedAs) != "quote1.num") {
        EXPECT_EQ(ReadFile("quote1.num"), " 1 \r\n");
      }
    } else {
      // Followed: the target holds the bulletin now.
      EXPECT_NE(ReadFile(kTarget).find(" A       "), std::string::npos) << Escaped(ReadFile(kTarget));
    }
  }
}

// A configuration whose display files and quote file lie in the
// directory `bbs`.
std::string ConfigIn(const std::string& bbs) {
  return "Left\r\nRight\r\n" + bbs + "/bulletin.ans\r\n" + bbs + "/bulletin.asc\r\n" + bbs +
         "/quotes.txt\r\n\r\n\r\nSub\r\n";
}

// A root-only directory `private` holding a root-only plain file and a
// quote file, which a run must not write or create anything in when it
// is reached through a link planted by another user.
constexpr char kPrivateBytes[] = "root only\r\n";

void MakePrivateDirectory() {
  ASSERT_EQ(mkdir("private", 0700), 0);
  WriteFile("private/bulletin.asc", kPrivateBytes);
  ASSERT_EQ(chmod("private/bulletin.asc", 0600), 0);
  WriteFile("private/quotes.txt", "Secret\r\n");
}

struct DirectoryLinkCase {
  const char* name;
  mode_t sharedMode;     // the directory the link lies in
  gid_t sharedGroup;
  uid_t linkOwner;
  bool absolute;         // the configuration names the files by absolute names
  int status;
};

// A link planted at a directory step (`shared/bbs`, leading to the private
// directory) is refused as one at the last step is: 75, naming the link,
// nothing created or written through it, the counter as it was.
TEST(SharedDirectoryTest, APlantedDirectoryLinkOnTheWayIsRefused) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  const DirectoryLinkCase kCases[] = {
      {"another user's link in a sticky world-writable directory", 01777, 0, kOther, false, 75},
      {"another user's link in a world-writable directory", 0777, 0, kOther, false, 75},
      {"another user's link in a group-writable directory", 0770, kOther, kOther, false, 75},
      {"another user's link, absolute names", 01777, 0, kOther, true, 75},
      {"the run's own link", 01777, 0, 0, false, 0},
      {"another user's link in a directory only its owner writes", 0755, 0, kOther, false, 0},
  };
  for (const DirectoryLinkCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    MakePrivateDirectory();
    ASSERT_EQ(mkdir("shared", 0755), 0);
    ASSERT_EQ(chown("shared", 0, c.sharedGroup), 0);
    ASSERT_EQ(chmod("shared", c.sharedMode), 0);
    ASSERT_EQ(symlink("../private", "shared/bbs"), 0);
    ASSERT_EQ(lchown("shared/bbs", c.linkOwner, c.linkOwner), 0);
    WriteFile("run.cfg", ConfigIn(c.absolute ? directory.Path() + "/shared/bbs" : std::string("shared/bbs")));
    WriteFile("quote1.num", " 1 \r\n");

    const RunResult result = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, "run.cfg"});
    EXPECT_EQ(result.exitStatus, c.status) << Escaped(result.output) << Escaped(result.errors);
    if (c.status == 0) {
      EXPECT_NE(ReadFile("private/bulletin.asc").find(" Secret "), std::string::npos);
      continue;
    }
    EXPECT_TRUE(EndsWithFailureReport(result.output, "Path/File access error"));
    const std::string link = (c.absolute ? directory.Path() + "/" : std::string()) + "shared/bbs";
    EXPECT_EQ(result.errors, "dictumix: " + link +
                                 ": a symbolic link of another user (nobody) in a directory others may write "
                                 "to, which the run does not follow, on the way to " +
                                 link + "/bulletin.ans (the ANSI file named in run.cfg line 3); if it is meant "
                                 "to be there, give it to the directory's owner: chown -h root " + link + "\n");
    EXPECT_FALSE(FileExists("private/bulletin.ans"));
    EXPECT_EQ(ReadFile("private/bulletin.asc"), kPrivateBytes);
    EXPECT_EQ(ReadFile("quote1.num"), " 1 \r\n");
    struct stat link_status {};
    ASSERT_EQ(lstat("shared/bbs", &link_status), 0);
    EXPECT_TRUE(S_ISLNK(link_status.st_mode));
  }
}

// A link planted further down a link's target is judged where it lies:
// the run's own link `bbs` leads into the shared directory, where another
// user's link `shared/inner` leads on to the private directory.
TEST(SharedDirectoryTest, APlantedLinkWithinALinksTargetIsRefused) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  ScratchDirectory directory;
  MakePrivateDirectory();
  ASSERT_EQ(mkdir("shared", 01777), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(symlink("../private", "shared/inner"), 0);
  ASSERT_EQ(lchown("shared/inner", kOther, kOther), 0);
  ASSERT_EQ(symlink("shared/inner", "bbs"), 0);
  WriteFile("run.cfg", ConfigIn("bbs"));
  WriteFile("quote1.num", " 1 \r\n");

  const RunResult result = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, "run.cfg"});
  EXPECT_EQ(result.exitStatus, 75) << Escaped(result.errors);
  EXPECT_EQ(result.errors.rfind("dictumix: shared/inner: a symbolic link of another user", 0), 0)
      << Escaped(result.errors);
  EXPECT_FALSE(FileExists("private/bulletin.ans"));
  EXPECT_EQ(ReadFile("private/bulletin.asc"), kPrivateBytes);
}

// A regular file with other hard links in a shared directory is not
// written in place: its other name may be a root-only file. One of another
// user is refused wherever the system keeps users from linking to others'
// files; one of the run's own user is refused only where it does not.
TEST(SharedDirectoryTest, AHardLinkedFileInASharedDirectoryIsRefused) {
  if (!RunAsRoot()) GTEST_SKIP() << kNeedsRoot;
  int protectedLinks = 1;
  const std::string setting = ReadFile("/proc/sys/fs/protected_hardlinks");
  if (!setting.empty()) protectedLinks = setting[0] - '0';
  struct HardLinkCase {
    const char* name;
    uid_t owner;  // of the file with two links
    int status;
  };
  const HardLinkCase kCases[] = {
      {"another user's file", kOther, 75},
      {"the run's own file", 0, protectedLinks != 0 ? 0 : 75},
  };
  for (const HardLinkCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    MakePrivateDirectory();
    ASSERT_EQ(mkdir("shared", 01777), 0);
    ASSERT_EQ(chmod("shared", 01777), 0);
    if (link("private/bulletin.asc", "shared/bulletin.asc") != 0) {
      GTEST_SKIP() << "the system refuses the hard link: " << std::strerror(errno);
    }
    ASSERT_EQ(chown("shared/bulletin.asc", c.owner, c.owner), 0);
    WriteFile("run.cfg", ConfigIn("shared"));
    WriteFile("shared/quotes.txt", "A\r\n");
    WriteFile("quote1.num", " 1 \r\n");

    const RunResult result = RunCommandLine({"timeout", "10", DICTUMIX_BINARY, "run.cfg"});
    EXPECT_EQ(result.exitStatus, c.status) << Escaped(result.errors);
    if (c.status == 0) {
      EXPECT_NE(ReadFile("private/bulletin.asc").find(" A "), std::string::npos);
      continue;
    }
    EXPECT_TRUE(EndsWithFailureReport(result.output, "Path/File access error"));
    EXPECT_EQ(result.errors,
              "dictumix: shared/bulletin.asc: a file with other hard links, owned by " + UserName(c.owner) +
                  ", in a directory others may write to, which the run does not open: another user may have "
                  "linked it there (the plain file named in run.cfg line 4); if it is meant to be there, make it "
                  "a file of its own: cp shared/bulletin.asc shared/bulletin.asc.new && mv "
                  "shared/bulletin.asc.new shared/bulletin.asc\n");
    EXPECT_EQ(ReadFile("private/bulletin.asc"), kPrivateBytes);
    EXPECT_EQ(ReadFile("quote1.num"), " 1 \r\n");
  }
}

}  // namespace
}  // namespace dictumix::testing
