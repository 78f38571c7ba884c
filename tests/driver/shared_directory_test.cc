// In a directory that other users may write to, a symbolic link or a FIFO
// planted by another user is not followed or opened: the run fails with 75
// and what the link leads to is unchanged. A link of the run's own user, or
// of the directory's owner, or one in a directory nobody else may write, is
// followed as ever.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

}  // namespace
}  // namespace dictumix::testing
