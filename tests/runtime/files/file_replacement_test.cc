// Gathered files, replaced whole (or in place where they cannot be).
#include "runtime/files/file_replacement.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/lines/line_scanner.h"
#include "runtime/files/sequential_files.h"
#include "runtime/errors/run_time_error.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/file_table_fixture.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::InChild;
using testing::FifoReader;
using testing::Raised;
using testing::ReadFile;
using testing::WriteFile;

class FileReplacementTest : public testing::FileTableTest {};

// --- Gathered files, replaced whole ----------------------------------------

// The names in the current directory that are temporary files of a
// replacement.
std::vector<std::string> TemporaryFiles(const std::string& directory = ".") {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".dictumix-", 0) == 0) found.push_back(name);
  }
  return found;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(FileReplacementTest, AGatheredFileChangesOnlyWhenReplaced) {
  WriteFile("old.ans", "old bulletin\r\n");
  files.OpenGathered(Text("old.ans"), 1);
  files.OpenGathered(Text("new.ans"), 2);
  // A name that does not exist is created at the opening, empty.
  EXPECT_TRUE(testing::FileExists("new.ans"));
  for (int i = 0; i < 100; ++i) {
    files.WriteLine(1, Text(std::string(79, 'a')));
    files.WriteText(2, Text("b"));
  }
  EXPECT_EQ(ReadFile("old.ans"), "old bulletin\r\n");
  EXPECT_EQ(ReadFile("new.ans"), "");
  const ino_t before = InodeOf("old.ans");
  files.ReplaceGathered();
  EXPECT_EQ(ReadFile("old.ans").size(), 8100u);
  EXPECT_EQ(ReadFile("new.ans"), std::string(100, 'b'));
  EXPECT_NE(InodeOf("old.ans"), before) << "replaced by a new file, not written over";
  // Closing after the replacement writes nothing more.
  files.CloseAll();
  EXPECT_EQ(ReadFile("new.ans"), std::string(100, 'b'));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileReplacementTest, AGatheredFileClosedUnreplacedKeepsItsOldContents) {
  WriteFile("kept.ans", "old bulletin\r\n");
  files.OpenGathered(Text("kept.ans"), 1);
  files.OpenGathered(Text("fresh.ans"), 2);
  files.WriteText(1, Text("half a bulletin"));
  files.WriteText(2, Text("half a bulletin"));
  files.CloseAll();
  EXPECT_EQ(ReadFile("kept.ans"), "old bulletin\r\n");
  EXPECT_TRUE(testing::FileExists("fresh.ans"));
  EXPECT_EQ(ReadFile("fresh.ans"), "");
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileReplacementTest, AReplacementKeepsModeOwnerAndLinks) {
  WriteFile("target.ans", "old");
  ASSERT_EQ(symlink("target.ans", "link.ans"), 0);
  WriteFile("private.ans", "old");
  ASSERT_EQ(chmod("private.ans", 0640), 0);
  WriteFile("theirs.ans", "old");
  ASSERT_EQ(chown("theirs.ans", 65534, 65534), 0);
  ASSERT_EQ(chmod("theirs.ans", 0604), 0);
  WriteFile("hard.ans", "old old old");
  ASSERT_EQ(link("hard.ans", "other-name.ans"), 0);
  const char* const names[] = {"link.ans", "private.ans", "theirs.ans", "hard.ans"};
  for (int i = 0; i < 4; ++i) {
    files.OpenGathered(Text(names[i]), i + 1);
    files.WriteText(i + 1, Text(std::string("new ") + names[i]));
  }
  const ino_t hardBefore = InodeOf("hard.ans");
  files.ReplaceGathered();
  files.CloseAll();
  struct stat info {};
  // A symbolic link stays one; its target holds the new bytes.
  ASSERT_EQ(lstat("link.ans", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile("target.ans"), "new link.ans");
  ASSERT_EQ(stat("private.ans", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile("private.ans"), "new private.ans");
  ASSERT_EQ(stat("theirs.ans", &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  // A file with another name is written over in place, so both names
  // still show one file, cut to the new bytes.
  EXPECT_EQ(InodeOf("hard.ans"), hardBefore);
  EXPECT_EQ(ReadFile("other-name.ans"), "new hard.ans");
  EXPECT_TRUE(TemporaryFiles().empty());
}

// Where a new file cannot take the old one's place, the bulletin is
// written over the old file in place, and no new file stays. The user
// 65534 may write the file but, in "closed", not the directory; in the
// sticky directory it may make a new file but not rename it over another
// user's file.
TEST_F(FileReplacementTest, AFileThatCannotBeReplacedWholeIsWrittenInPlace) {
  struct InPlaceCase {
    const char* name;
    const char* directory;
    mode_t mode;
  } cases[] = {
      {"a directory without room for a new file", "closed", 0755},
      {"a sticky directory that refuses the rename", "sticky", 01777},
  };
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
  for (const InPlaceCase& c : cases) {
    ASSERT_EQ(mkdir(c.directory, c.mode), 0) << c.name;
    ASSERT_EQ(chmod(c.directory, c.mode), 0) << c.name;
    const std::string file = std::string(c.directory) + "/root.ans";
    WriteFile(file, std::string(50, 'o'));
    ASSERT_EQ(chmod(file.c_str(), 0666), 0) << c.name;
    const ino_t before = InodeOf(file);
    const int status = InChild(
        [&file] {
          SequentialFiles child;
          child.OpenGathered(Text(file), 1);
          child.WriteText(1, Text("new bulletin"));
          child.ReplaceGathered();
          child.CloseAll();
          return 0;
        },
        /*unprivileged=*/true);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(ReadFile(file), "new bulletin") << c.name;
    EXPECT_EQ(InodeOf(file), before) << c.name;
    EXPECT_TRUE(TemporaryFiles(c.directory).empty()) << c.name;
  }
}

// The largest file is replaced first: a size limit that the bulletin meets
// stops the replacing before any file has changed, and leaves no temporary
// file.
TEST_F(FileReplacementTest, AReplacementThatFailsLeavesEveryFileAsItWas) {
  WriteFile("small.asc", "old small");
  WriteFile("large.ans", "old large");
  const int status = InChild([] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    SequentialFiles child;
    child.OpenGathered(Text("small.asc"), 1);
    child.OpenGathered(Text("large.ans"), 2);
    child.WriteText(1, Text(std::string(50, 's')));
    child.WriteText(2, Text(std::string(200, 'l')));
    try {
      child.ReplaceGathered();
    } catch (const RunTimeError& error) {
      if (testing::NumberInUse(child, 2)) return 2;
      child.CloseAll();
      return error.Number();
    }
    return 0;
  });
  EXPECT_EQ(status, 61);
  EXPECT_EQ(ReadFile("small.asc"), "old small");
  EXPECT_EQ(ReadFile("large.ans"), "old large");
  EXPECT_TRUE(TemporaryFiles().empty());
}

// Both files or neither, whatever way each takes its bytes: a device that
// fails after a file was written over in place (it has another hard link)
// and after a new file was made for another has both put back: the new
// file removed, the old bytes written back under both names.
TEST_F(FileReplacementTest, AFailingDeviceTakesBackTheFilesWrittenBeforeIt) {
  WriteFile("linked.ans", "old old old");
  ASSERT_EQ(link("linked.ans", "other-name.ans"), 0);
  WriteFile("single.asc", "old single");
  const ino_t before = InodeOf("linked.ans");
  files.OpenGathered(Text("linked.ans"), 1);
  files.OpenGathered(Text("single.asc"), 2);
  files.OpenGathered(Text("/dev/full"), 3);
  files.WriteText(1, Text(std::string(300, 'l')));
  files.WriteText(2, Text(std::string(200, 's')));
  files.WriteText(3, Text(std::string(100, 'd')));
  const std::optional<RunTimeError> error = Raised([&] { files.ReplaceGathered(); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Number(), 61);
  EXPECT_FALSE(testing::NumberInUse(files, 3));
  files.CloseAll();
  EXPECT_EQ(ReadFile("linked.ans"), "old old old");
  EXPECT_EQ(ReadFile("other-name.ans"), "old old old");
  EXPECT_EQ(InodeOf("linked.ans"), before);
  EXPECT_EQ(ReadFile("single.asc"), "old single");
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileReplacementTest, AGatheredFifoGetsItsBytesAtTheReplacement) {
  ASSERT_EQ(mkfifo("display", 0600), 0);
  FifoReader reader("display");
  const std::optional<RunTimeError> error = Raised([&] {
    files.OpenGathered(Text("display"), 2);
    files.WriteText(2, Text("the whole bulletin"));
    files.ReplaceGathered();
    files.Close(2);
  });
  const std::string received = reader.Finish(error.has_value());
  EXPECT_FALSE(error.has_value()) << (error ? error->what() : "");
  EXPECT_EQ(received, "the whole bulletin");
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
  testing::ScratchDirectory scratch;
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir("closed", 0755), 0);
  WriteFile("closed/open.txt", "old\r\n");
  ASSERT_EQ(chmod("closed/open.txt", 0646), 0);
  WriteFile("closed/long.txt", "old, longer contents\r\n");
  ASSERT_EQ(chmod("closed/long.txt", 0646), 0);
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
// user's link in place of a directory of a shared directory) is refused at
// Finish: nothing is written where it leads, and no new file is left.
TEST(StreamedReplacementTest, ALinkPlantedOnTheWayBeforeFinishIsRefused) {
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
  EXPECT_TRUE(finished.refused);
  EXPECT_EQ(ReadFile("victim/out.txt"), "root's own\r\n");
  EXPECT_FALSE(testing::FileExists("shared/moved/out.txt"));
  EXPECT_TRUE(TemporaryFiles("victim").empty());
  EXPECT_TRUE(TemporaryFiles("shared/moved").empty());
}

}  // namespace
}  // namespace dictumix
