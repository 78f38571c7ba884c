// A name walked step by step from descriptors: where the rule has nothing
// to refuse it reaches what the system's own open reaches (or fails as it
// fails); a link planted at any step of a shared directory is refused and
// named as it was reached.
#include "runtime/paths/path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "runtime/paths/file_opening.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/base/system_calls.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::WriteFile;

constexpr uid_t kOther = 65534;
constexpr FailureLocation kWhere{segment::kFiles, 0x0010};
constexpr int kReading = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// A scratch tree: `own` (the run's, 0755) and `shared` (1777), with links
// of the run's own user and of another user at directory steps.
class PathWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir("own", 0755), 0);
    ASSERT_EQ(mkdir("own/inner", 0755), 0);
    ASSERT_EQ(mkdir("shared", 01777), 0);
    ASSERT_EQ(chmod("shared", 01777), 0);
    WriteFile("own/file", "file");
    WriteFile("own/inner/deep", "deep");
    ASSERT_EQ(symlink("../own", "shared/mine"), 0);
    ASSERT_EQ(symlink("../own", "shared/theirs"), 0);
    ASSERT_EQ(lchown("shared/theirs", kOther, kOther), 0);
    ASSERT_EQ(symlink("../shared/theirs", "own/to-theirs"), 0);
    ASSERT_EQ(symlink((scratch.Path() + "/own/inner").c_str(), "own/absolute"), 0);
    ASSERT_EQ(symlink("inner/", "own/slashed"), 0);
    ASSERT_EQ(symlink("loop-b", "own/loop-a"), 0);
    ASSERT_EQ(symlink("loop-a", "own/loop-b"), 0);
    ASSERT_EQ(symlink("../own", "own/theirs-in-private"), 0);
    ASSERT_EQ(lchown("own/theirs-in-private", kOther, kOther), 0);
  }

  testing::ScratchDirectory scratch;
};

// Opens `path` for reading under the rule: the status of what it reached,
// or the errno value of the failure; failure 75 raised as it is.
struct Reached {
  std::optional<struct stat> status;
  int error = 0;
};
Reached OpenUnderTheRule(const std::string& path) {
  const FailureSubject subject{.name = path};
  struct stat status {};
  const int fd = OpenFollowingSafely(path, kReading, OpenAtRetrying, kWhere, subject, status);
  if (fd < 0) return Reached{std::nullopt, errno};
  CloseDescriptor(fd);
  return Reached{status, 0};
}

// The same by the system's own open, following every link.
Reached OpenBySystem(const std::string& path) {
  const int fd = open(path.c_str(), kReading);
  if (fd < 0) return Reached{std::nullopt, errno};
  struct stat status {};
  fstat(fd, &status);
  close(fd);
  return Reached{status, 0};
}

TEST_F(PathWalkTest, WhereNothingIsRefusedTheWalkReachesWhatTheSystemReaches) {
  // A file open under a descriptor, its name then removed: only the
  // system can follow /proc's link to it.
  const int held = open("own/held", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(unlink("own/held"), 0);
  const std::string fdName = std::to_string(held);
  const char* const kNames[] = {
      "own/file",
      "./own/./inner/../file",
      "own//inner/deep",
      "shared/mine/inner/deep",   // the run's own link in a shared directory
      "own/theirs-in-private/file",  // another user's link where nobody else writes
      "own/absolute/deep",        // an absolute target, from the root
      "own/slashed/deep",         // a target ending at a directory
      "own/slashed",
      "own/inner/",
      "own/file/",                // not a directory: ENOTDIR
      "own/missing/file",         // ENOENT on the way
      "own/missing",              // ENOENT at the last step
      "own/loop-a",               // ELOOP at the last step
      "own/loop-a/file",          // ELOOP on the way
      "/",
      "..",
      "/dev/null",
      "/dev/fd/0",
  };
  for (const char* name : kNames) {
    const Reached walked = OpenUnderTheRule(name);
    const Reached system = OpenBySystem(name);
    ASSERT_EQ(walked.error, system.error) << name;
    if (system.status) {
      EXPECT_EQ(walked.status->st_dev, system.status->st_dev) << name;
      EXPECT_EQ(walked.status->st_ino, system.status->st_ino) << name;
    }
  }
  for (const std::string& name : {scratch.Path() + "/own/inner/deep", "/proc/self/fd/" + fdName, "/dev/fd/" + fdName}) {
    const Reached walked = OpenUnderTheRule(name);
    const Reached system = OpenBySystem(name);
    ASSERT_EQ(walked.error, system.error) << name;
    ASSERT_TRUE(walked.status.has_value()) << name;
    EXPECT_EQ(walked.status->st_ino, system.status->st_ino) << name;
  }
  close(held);
  // For writing, a file is created where the system would create it, and
  // names that cannot be created fail as the system fails them.
  constexpr int kWriting = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  for (const char* name : {"own/created", "shared/mine/created", "own/missing/", "own/inner/", "own/missing/x",
                           "own/file/", "own/loop-a"}) {
    const FailureSubject subject{.name = name};
    struct stat status {};
    const int walked = OpenFollowingSafely(name, kWriting, OpenAtRetrying, kWhere, subject, status);
    const int walkedError = walked < 0 ? errno : 0;
    if (walked >= 0) {
      CloseDescriptor(walked);
      EXPECT_EQ(unlink(name), 0) << name;
    }
    const int system = open(name, kWriting, 0666);
    EXPECT_EQ(walkedError, system < 0 ? errno : 0) << name;
    if (system >= 0) close(system);
  }
}

// Another user's link in a shared directory is refused at whatever step it
// is met, and named by the way it was reached.
TEST_F(PathWalkTest, ALinkPlantedAtAnyStepIsRefusedAndNamed) {
  struct RefusedCase {
    const char* name;
    const char* path;
    const char* diagnostic;
  };
  const RefusedCase kCases[] = {
      {"at a directory step", "shared/theirs/file",
       "dictumix: shared/theirs: a symbolic link of another user (nobody) in a directory others may write to, "
       "which the run does not follow, on the way to shared/theirs/file; if it is meant to be there, give it to "
       "the directory's owner: chown -h root shared/theirs\n"},
      {"at the last step", "shared/theirs",
       "dictumix: shared/theirs: a symbolic link of another user (nobody) in a directory others may write to, "
       "which the run does not follow; if it is meant to be there, give it to the directory's owner: chown -h "
       "root shared/theirs\n"},
      {"within the target of the run's own link", "own/to-theirs/inner/deep",
       "dictumix: own/../shared/theirs: a symbolic link of another user (nobody) in a directory others may "
       "write to, which the run does not follow, on the way to own/to-theirs/inner/deep; if it is meant to be "
       "there, give it to the directory's owner: chown -h root own/../shared/theirs\n"},
      {"as the target of the run's own link at the last step", "own/to-theirs",
       "dictumix: own/../shared/theirs: a symbolic link of another user (nobody) in a directory others may "
       "write to, which the run does not follow, on the way to own/to-theirs; if it is meant to be there, give "
       "it to the directory's owner: chown -h root own/../shared/theirs\n"},
      {"by an absolute name", "SCRATCH/shared/theirs/file", nullptr},
  };
  for (const RefusedCase& c : kCases) {
    std::string path = c.path;
    if (path.rfind("SCRATCH", 0) == 0) path = scratch.Path() + path.substr(7);
    const std::optional<RunTimeError> error = testing::Raised([&] { OpenUnderTheRule(path); });
    ASSERT_TRUE(error.has_value()) << c.name;
    EXPECT_EQ(error->Number(), failure::kAccessError) << c.name;
    const std::string expected =
        c.diagnostic != nullptr
            ? std::string(c.diagnostic)
            : "dictumix: " + scratch.Path() + "/shared/theirs: a symbolic link of another user (nobody) in a "
                  "directory others may write to, which the run does not follow, on the way to " + path +
                  "; if it is meant to be there, give it to the directory's owner: chown -h root " +
                  scratch.Path() + "/shared/theirs\n";
    EXPECT_EQ(DiagnosticLine(DiagnosticOf(*error)), expected) << c.name;
  }
}

// A device node of another user in a shared directory is refused before
// anything is read from or written to it; one of the run's own user is
// opened.
TEST_F(PathWalkTest, ADeviceOfAnotherUserInASharedDirectoryIsRefused) {
  if (mknod("shared/null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
  }
  const FailureSubject subject{.name = "shared/null"};
  struct stat status {};
  const int fd = OpenFollowingSafely("shared/null", O_WRONLY | O_CLOEXEC | O_NOCTTY, OpenAtRetrying, kWhere,
                                     subject, status);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  CloseDescriptor(fd);
  ASSERT_EQ(chown("shared/null", kOther, kOther), 0);
  const std::optional<RunTimeError> error = testing::Raised([&] {
    OpenFollowingSafely("shared/null", O_WRONLY | O_CLOEXEC | O_NOCTTY, OpenAtRetrying, kWhere, subject, status);
  });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(DiagnosticLine(DiagnosticOf(*error)),
            "dictumix: shared/null: a device of another user (nobody) in a directory others may write to, which "
            "the run does not open; if it is meant to be there, give it to the directory's owner: chown root "
            "shared/null\n");
}

// The rule's judgement of one file in one directory.
TEST(SharedDirectoryRefusesTest, JudgesLinksFifosDevicesAndHardLinksOfOthers) {
  const uid_t self = geteuid();
  const uid_t owner = self + 1000;  // a directory owner who is not the run's user
  struct JudgedCase {
    const char* name;
    mode_t directoryMode;
    mode_t fileMode;
    nlink_t links;
    uid_t fileOwner;
    bool refused;
  };
  const JudgedCase kCases[] = {
      {"another's link, sticky world-writable", 01777, S_IFLNK | 0777, 1, kOther, true},
      {"another's link, world-writable", 0777, S_IFLNK | 0777, 1, kOther, true},
      {"another's link, group-writable", 0770, S_IFLNK | 0777, 1, kOther, true},
      {"another's link, only the owner writes", 0755, S_IFLNK | 0777, 1, kOther, false},
      {"the run's own link", 01777, S_IFLNK | 0777, 1, self, false},
      {"the directory owner's link", 01777, S_IFLNK | 0777, 1, owner, false},
      {"another's FIFO", 01777, S_IFIFO | 0666, 1, kOther, true},
      {"another's character device", 01777, S_IFCHR | 0666, 1, kOther, true},
      {"another's block device", 0777, S_IFBLK | 0666, 1, kOther, true},
      {"another's file with two links", 01777, S_IFREG | 0644, 2, kOther, true},
      {"another's file with one link", 01777, S_IFREG | 0644, 1, kOther, false},
      {"another's directory", 01777, S_IFDIR | 0755, 2, kOther, false},
  };
  for (const JudgedCase& c : kCases) {
    struct stat directory {};
    directory.st_mode = S_IFDIR | c.directoryMode;
    directory.st_uid = owner;
    struct stat file {};
    file.st_mode = c.fileMode;
    file.st_nlink = c.links;
    file.st_uid = c.fileOwner;
    EXPECT_EQ(SharedDirectoryRefuses(directory, file), c.refused) << c.name;
  }
}

// Links, FIFOs and devices owned by root are root's own making where users
// may not link to files they do not own, and are taken as the run's own
// and the directory owner's are; where users may, a root-owned name may be
// a link to root's file that anybody made, and is refused. Judged by a
// user other than root, in a child process that takes that user's id.
TEST(SharedDirectoryRefusesTest, RootsLinksAreTrustedWhereHardLinksAreProtected) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to judge as another user";
  const std::string setting = testing::ReadFile("/proc/sys/fs/protected_hardlinks");
  const bool protectedLinks = !setting.empty() && setting[0] != '0';
  constexpr uid_t kJudge = 65534;
  constexpr uid_t kOwner = 65533;  // the directory's owner
  struct RootCase {
    const char* name;
    mode_t fileMode;
    nlink_t links;
    uid_t fileOwner;
    bool refused;
  };
  const RootCase kCases[] = {
      {"root's symbolic link", S_IFLNK | 0777, 1, 0, !protectedLinks},
      {"root's FIFO", S_IFIFO | 0666, 1, 0, !protectedLinks},
      {"root's device", S_IFCHR | 0666, 1, 0, !protectedLinks},
      {"root's file with two links", S_IFREG | 0644, 2, 0, !protectedLinks},
      {"another user's symbolic link", S_IFLNK | 0777, 1, 65532, true},
      {"the judge's own link", S_IFLNK | 0777, 1, kJudge, false},
      {"the directory owner's link", S_IFLNK | 0777, 1, kOwner, false},
  };
  for (const mode_t directoryMode : {mode_t{02775}, mode_t{01777}, mode_t{0777}}) {
    for (const RootCase& c : kCases) {
      struct stat directory {};
      directory.st_mode = S_IFDIR | directoryMode;
      directory.st_uid = kOwner;
      struct stat file {};
      file.st_mode = c.fileMode;
      file.st_nlink = c.links;
      file.st_uid = c.fileOwner;
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (setresuid(kJudge, kJudge, kJudge) != 0) _exit(2);
        _exit(SharedDirectoryRefuses(directory, file) ? 1 : 0);
      }
      EXPECT_EQ(testing::WaitForCommand(child), c.refused ? 1 : 0) << c.name << ", directory " << std::oct
                                                                   << directoryMode;
    }
  }
}

}  // namespace
}  // namespace dictumix
