// Gathered files, replaced whole (or in place where they cannot be).
#include "runtime/files/pending_replacement.h"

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
using testing::TemporaryFiles;
using testing::ReadFile;
using testing::WriteFile;

class FileReplacementTest : public testing::FileTableTest {};

// --- Gathered files, replaced whole ----------------------------------------

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(FileReplacementTest, AGatheredFileChangesOnlyWhenReplaced) {
  WriteFile("old.ans", "old bulletin\r\n");
  files.OpenGathered(Text("old.ans"), 1);
  files.OpenGathered(Text("new.ans"), 2);
  // A name that does not exist gets its file only from the replacement.
  EXPECT_FALSE(testing::FileExists("new.ans"));
  for (int i = 0; i < 100; ++i) {
    files.WriteLine(1, Text(std::string(79, 'a')));
    files.WriteText(2, Text("b"));
  }
  EXPECT_EQ(ReadFile("old.ans"), "old bulletin\r\n");
  EXPECT_FALSE(testing::FileExists("new.ans"));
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
  EXPECT_FALSE(testing::FileExists("fresh.ans"));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileReplacementTest, AReplacementKeepsModeOwnerAndLinks) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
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

// "new bulletin" gathered for `file` and replaced, in a child that runs as
// the user 65534, whom permissions bind: its exit status (0, or the
// failure's number).
int ReplaceAsTheUnprivilegedUser(const std::string& file) {
  return InChild(
      [&file] {
        SequentialFiles child;
        child.OpenGathered(Text(file), 1);
        child.WriteText(1, Text("new bulletin"));
        child.ReplaceGathered();
        child.CloseAll();
        return 0;
      },
      /*unprivileged=*/true);
}

// Where a new file cannot take the old one's place, the bulletin is
// written over the old file in place, and no new file stays. The user
// 65534 may write the file but, in "closed", not the directory; in the
// sticky directory it may make a new file but not rename it over another
// user's file.
TEST_F(FileReplacementTest, AFileThatCannotBeReplacedWholeIsWrittenInPlace) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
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
    const int status = ReplaceAsTheUnprivilegedUser(file);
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

// A user who may not give a file to its old owner (a member of a group
// that shares a rotation) replaces it with a file of its own that keeps the
// old group and mode, so the group's other members can replace it again;
// where the new file could not have the old group either, the old file is
// written in place and keeps its owner, group and mode.
TEST_F(FileReplacementTest, AFileOfAnotherOwnerKeepsItsGroupAndModeOrIsWrittenInPlace) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  struct GroupCase {
    const char* name;
    gid_t group;        // of root's old file, mode 0666 & `mode`
    mode_t mode;
    bool whole;         // replaced by a new file
  } cases[] = {
      {"the group of the user who writes", 65534, 0664, true},
      {"a group the user is not in", 0, 0666, false},
  };
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0777), 0);
  for (const GroupCase& c : cases) {
    const std::string file = std::string("f") + std::to_string(c.group) + ".ans";
    WriteFile(file, std::string(50, 'o'));
    ASSERT_EQ(chown(file.c_str(), 0, c.group), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    const ino_t before = InodeOf(file);
    const int status = ReplaceAsTheUnprivilegedUser(file);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(ReadFile(file), "new bulletin") << c.name;
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_gid, c.group) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(after.st_ino != before, c.whole) << c.name;
    EXPECT_EQ(after.st_uid, c.whole ? 65534u : 0u) << c.name;
    EXPECT_TRUE(TemporaryFiles().empty()) << c.name;
  }
}

// A display file that a run makes in a directory a group shares (writable
// by the group and set-group-ID, so that what is made there is the
// group's) is writable by the group whatever the umask, so that the other
// members' runs can replace it in turn, as they could the file before it
// went; elsewhere the umask alone decides.
TEST_F(FileReplacementTest, AFileMadeWhereAGroupSharesTheDirectoryIsTheGroupsToReplace) {
  struct MadeCase {
    const char* name;
    mode_t directoryMode;
    mode_t mask;
    mode_t fileMode;
  };
  const MadeCase kCases[] = {
      {"a group's shared directory", 02775, 022, 0664},
      {"a group's shared directory, a private umask", 02770, 077, 0660},
      {"a group-writable directory that does not pass its group on", 0775, 022, 0644},
      {"a directory only its owner writes", 02755, 022, 0644},
      {"a directory every user writes", 03777, 022, 0644},
  };
  const mode_t before = umask(022);
  for (const MadeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("d");
    ASSERT_EQ(mkdir("d", 0700), 0);
    ASSERT_EQ(chmod("d", c.directoryMode), 0);
    umask(c.mask);
    SequentialFiles table;
    table.OpenGathered(Text("d/new.ans"), 1);
    table.WriteText(1, Text("new bulletin"));
    table.ReplaceGathered();
    table.CloseAll();
    umask(022);
    struct stat made {};
    ASSERT_EQ(stat("d/new.ans", &made), 0);
    EXPECT_EQ(made.st_mode & 07777, c.fileMode);
    EXPECT_EQ(ReadFile("d/new.ans"), "new bulletin");
  }
  umask(before);
}

}  // namespace
}  // namespace dictumix
