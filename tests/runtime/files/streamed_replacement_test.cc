// A file replaced by its name, in one piece or in pieces, at the place its
// walk reached.
#include "runtime/files/streamed_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/fifo_reader.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::FifoReader;
using testing::InChild;
using testing::ReadFile;
using testing::TemporaryFiles;
using testing::WriteFile;

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// --- A file replaced by its name ----------------------------------------------

// `bytes` put in the place of the file at `path` in one piece: the first
// failure of Begin, Add or Finish, or what Finish gives.
Replacement ReplaceAtName(const std::string& path, std::string_view bytes) {
  StreamedReplacement replacement;
  if (const Replacement begun = replacement.Begin(path); begun.refused || begun.error != 0) return begun;
  if (const int error = replacement.Add(bytes); error != 0) return Replacement{.error = error};
  return replacement.Finish();
}

// A replacement by name for a user whom permissions bind: a new name gets a file
// only when the directory takes one, and a failure leaves no file; an
// existing file in a directory without room is written in place.
TEST(ReplacementByNameTest, ReplacesByNameOrInPlaceAndLeavesNothingOnAFailure) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  testing::ScratchDirectory scratch;
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir("closed", 0755), 0);
  WriteFile("closed/open.txt", "old\r\n");
  ASSERT_EQ(chmod("closed/open.txt", 0646), 0);
  WriteFile("closed/long.txt", "old, longer contents\r\n");
  ASSERT_EQ(chmod("closed/long.txt", 0646), 0);
  WriteFile("closed/blind.txt", "old\r\n");
  ASSERT_EQ(chmod("closed/blind.txt", 0642), 0);
  struct NameCase {
    const char* label;
    const char* name;
    int error;         // what the replacement gives (254: the write in place refused)
    bool exists;       // the name reaches a file afterwards
    const char* held;  // what that file holds
  };
  const NameCase cases[] = {
      {"new name in a closed directory", "closed/new.txt", EACCES, false, ""},
      {"missing directory", "gone/new.txt", ENOENT, false, ""},
      {"writable file in a closed directory", "closed/open.txt", 0, true, "new\r\n"},
      // Written in place, shorter bytes would need a cut after the write.
      {"shorter bytes over a file in a closed directory", "closed/long.txt", 254, true, "old, longer contents\r\n"},
      // Its old bytes could not be read back to undo a failed write.
      {"file the user may write but not read", "closed/blind.txt", 254, true, "old\r\n"},
  };
  for (const NameCase& c : cases) {
    const ino_t before = testing::FileExists(c.name) ? InodeOf(c.name) : 0;
    const int status = InChild(
        [&] {
          const Replacement replacement = ReplaceAtName(c.name, "new\r\n");
          if (replacement.inPlace != InPlaceRefusal::kNone) return 254;
          return replacement.refused ? 255 : replacement.error;
        },
        /*unprivileged=*/true);
    EXPECT_EQ(status, c.error) << c.label;
    EXPECT_EQ(testing::FileExists(c.name), c.exists) << c.label;
    if (c.exists) {
      EXPECT_EQ(ReadFile(c.name), c.held) << c.label;
      EXPECT_EQ(InodeOf(c.name), before) << c.label;
    }
    EXPECT_TRUE(TemporaryFiles("closed").empty()) << c.label;
  }
}

// A FIFO with a reader takes the bytes as they come.
TEST(ReplacementByNameTest, AFifoWithAReaderGetsTheBytes) {
  testing::ScratchDirectory scratch;
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  FifoReader reader("pipe");
  const Replacement replacement = ReplaceAtName("pipe", "bytes\r\n");
  EXPECT_FALSE(replacement.refused);
  EXPECT_EQ(replacement.error, 0);
  EXPECT_EQ(reader.Finish(replacement.error != 0), "bytes\r\n");
}

// --- A file replaced by its name, in pieces -------------------------------------

// The pieces a streamed replacement is given, and all of them together.
const char* const kPieces[] = {"first piece\r\n", "second piece\r\n", "third\r\n"};
constexpr char kStreamed[] = "first piece\r\nsecond piece\r\nthird\r\n";

// The bytes at `path`; "(none)" when no file is there.
std::string HeldAt(const std::string& path) { return testing::FileExists(path) ? ReadFile(path) : "(none)"; }

// Each way a name is replaced in pieces: nothing at the name changes until
// Finish; then a regular file of one link is a new file with the old one's
// mode, owner and group, a link stays a link, a file of two links is
// written in place under both names, and a missing name gets a created
// file's mode.
TEST(StreamedReplacementTest, NothingChangesUntilFinishAndThenTheFileIsReplacedAsAWhole) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  struct StreamCase {
    const char* label;
    std::function<void()> setUp;  // makes what the name out.txt finds
    const char* file;             // the file that takes the new bytes
    bool newInode;                // a new file takes the old one's place
    mode_t mode;                  // its permission bits after (0: as created)
    uid_t owner;                  // its owner and group after
  };
  const auto old = [](const char* name, mode_t mode, uid_t owner) {
    WriteFile(name, "old contents\r\n");
    ASSERT_EQ(chmod(name, mode), 0);
    ASSERT_EQ(chown(name, owner, owner), 0);
  };
  const mode_t mask = umask(0);
  umask(mask);
  const StreamCase cases[] = {
      {"other user's 0640 file", [&] { old("out.txt", 0640, 65534); }, "out.txt", true, 0640, 65534},
      {"symbolic link", [&] { old("target.txt", 0604, 65534); ASSERT_EQ(symlink("target.txt", "out.txt"), 0); },
       "target.txt", true, 0604, 65534},
      {"file of two links", [&] { old("out.txt", 0644, 0); ASSERT_EQ(link("out.txt", "other.txt"), 0); },
       "other.txt", false, 0644, 0},
      {"missing name", [] {}, "out.txt", true, 0, 0},
  };
  for (const StreamCase& c : cases) {
    testing::ScratchDirectory scratch;
    c.setUp();
    const std::string before = HeldAt(c.file);
    const ino_t inode = InodeOf(c.file);
    StreamedReplacement replacement;
    const Replacement begun = replacement.Begin("out.txt");
    ASSERT_FALSE(begun.refused) << c.label;
    ASSERT_EQ(begun.error, 0) << c.label;
    for (const char* piece : kPieces) {
      ASSERT_EQ(replacement.Add(piece), 0) << c.label;
      EXPECT_EQ(HeldAt(c.file), before) << c.label << ": changed before Finish";
    }
    const Replacement finished = replacement.Finish();
    EXPECT_FALSE(finished.refused) << c.label;
    EXPECT_EQ(finished.error, 0) << c.label;
    EXPECT_EQ(HeldAt("out.txt"), kStreamed) << c.label;
    EXPECT_EQ(HeldAt(c.file), kStreamed) << c.label;
    if (inode != 0) {
      EXPECT_EQ(InodeOf(c.file) != inode, c.newInode) << c.label;
    }
    struct stat status {};
    ASSERT_EQ(stat(c.file, &status), 0) << c.label;
    EXPECT_EQ(status.st_mode & 07777, c.mode == 0 ? (0666 & ~mask) : c.mode) << c.label;
    EXPECT_EQ(status.st_uid, c.owner) << c.label;
    EXPECT_EQ(status.st_gid, c.owner) << c.label;
    struct stat name {};
    ASSERT_EQ(lstat("out.txt", &name), 0) << c.label;
    EXPECT_EQ(S_ISLNK(name.st_mode), std::string(c.file) == "target.txt") << c.label;
    EXPECT_TRUE(TemporaryFiles().empty()) << c.label;
  }
}

// Whatever stops a streamed replacement before its end leaves the old file
// byte for byte and no new file: the replacement let go unfinished, a
// file-size limit met part-way, a signal that ends the process.
TEST(StreamedReplacementTest, AReplacementStoppedPartWayLeavesTheOldFileAndNoNewFile) {
  struct StopCase {
    const char* label;
    std::function<int()> body;  // run in a child; its exit status
    int status;                 // the status expected (-1: ended by a signal)
  };
  const std::string block(40000, 'n');
  const StopCase cases[] = {
      {"let go unfinished",
       [&] {
         StreamedReplacement replacement;
         if (replacement.Begin("out.txt").error != 0 || replacement.Add(block) != 0) return 1;
         return 0;
       },
       0},
      {"file-size limit met part-way",
       [&] {
         signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{100000, 100000};
         if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
         StreamedReplacement replacement;
         if (replacement.Begin("out.txt").error != 0) return 2;
         int error = 0;
         for (int i = 0; i < 5 && error == 0; ++i) error = replacement.Add(block);
         return error;
       },
       EFBIG},
      {"ending signal part-way",
       [&] {
         StreamedReplacement replacement;
         if (replacement.Begin("out.txt").error != 0 || replacement.Add(block) != 0) return 1;
         raise(SIGTERM);
         replacement.Add(block);
         replacement.Finish();
         return 3;  // not reached: the signal ends the process, the replacement taken back
       },
       -1},
  };
  for (const StopCase& c : cases) {
    testing::ScratchDirectory scratch;
    WriteFile("out.txt", "old contents\r\n");
    const ino_t inode = InodeOf("out.txt");
    EXPECT_EQ(InChild(c.body), c.status) << c.label;
    EXPECT_EQ(ReadFile("out.txt"), "old contents\r\n") << c.label;
    EXPECT_EQ(InodeOf("out.txt"), inode) << c.label;
    EXPECT_TRUE(TemporaryFiles().empty()) << c.label;
  }
}

// Where no new file may be made (a closed directory) or the rename is
// refused (another user's file in a sticky directory), the bytes written
// in pieces go over the old file in place at Finish, for a user whom
// permissions bind.
TEST(StreamedReplacementTest, WhereTheFileCannotBeReplacedWholeItIsWrittenInPlace) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  testing::ScratchDirectory scratch;
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir("closed", 0755), 0);
  ASSERT_EQ(mkdir("sticky", 01777), 0);
  ASSERT_EQ(chmod("sticky", 01777), 0);
  for (const char* name : {"closed/root.txt", "sticky/root.txt"}) {
    WriteFile(name, std::string(20, 'o'));
    ASSERT_EQ(chmod(name, 0666), 0);
    const ino_t inode = InodeOf(name);
    const int status = InChild(
        [&] {
          StreamedReplacement replacement;
          if (replacement.Begin(name).error != 0) return 1;
          for (const char* piece : kPieces) {
            if (replacement.Add(piece) != 0) return 2;
          }
          const Replacement finished = replacement.Finish();
          return finished.refused ? 3 : finished.error;
        },
        /*unprivileged=*/true);
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(ReadFile(name), kStreamed) << name;
    EXPECT_EQ(InodeOf(name), inode) << name;
    EXPECT_TRUE(TemporaryFiles(std::filesystem::path(name).parent_path().string()).empty()) << name;
  }
}

// A link planted on the way to the name while the pieces come (another
// user's link in place of a directory of a shared directory) changes
// nothing: the new file is put in the directory the walk judged, and
// nothing is made or written where the link leads.
TEST(StreamedReplacementTest, ALinkPlantedOnTheWayBeforeFinishLeadsNowhere) {
  testing::ScratchDirectory scratch;
  ASSERT_EQ(mkdir("shared", 01777), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(mkdir("shared/sub", 0755), 0);
  ASSERT_EQ(chown("shared/sub", 65534, 65534), 0);
  ASSERT_EQ(mkdir("victim", 0755), 0);
  WriteFile("victim/out.txt", "root's own\r\n");
  StreamedReplacement replacement;
  ASSERT_EQ(replacement.Begin("shared/sub/out.txt").error, 0);
  ASSERT_EQ(replacement.Add(kStreamed), 0);
  // The other user moves the directory away and plants a link there.
  ASSERT_EQ(rename("shared/sub", "shared/moved"), 0);
  ASSERT_EQ(symlink("../victim", "shared/sub"), 0);
  ASSERT_EQ(lchown("shared/sub", 65534, 65534), 0);
  const Replacement finished = replacement.Finish();
  EXPECT_FALSE(finished.refused);
  EXPECT_EQ(finished.error, 0);
  EXPECT_EQ(ReadFile("shared/moved/out.txt"), kStreamed);
  EXPECT_EQ(ReadFile("victim/out.txt"), "root's own\r\n");
  EXPECT_TRUE(TemporaryFiles("victim").empty());
  EXPECT_TRUE(TemporaryFiles("shared/moved").empty());
}

}  // namespace
}  // namespace dictumix
