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
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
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

// A walk to a steering file takes, in a directory others may write to,
// only trusted users' files and directories, whatever their kind, also
// where a link of the run's own leads there; the walk under the links'
// rule alone takes them, and another user's files in a directory only its
// owner writes are taken either way.
TEST_F(PathWalkTest, ASteeringWalkTakesOnlyTrustedOwnersInSharedDirectories) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  WriteFile("shared/cfg", "theirs");
  ASSERT_EQ(mkdir("shared/sub", 0755), 0);
  WriteFile("shared/sub/cfg", "theirs");
  WriteFile("own/cfg", "theirs, in the run's own directory");
  WriteFile("shared/root-cfg", "root's");
  for (const char* name : {"shared/cfg", "shared/sub", "shared/sub/cfg", "own/cfg"}) {
    ASSERT_EQ(chown(name, kOther, kOther), 0) << name;
  }
  ASSERT_EQ(symlink("../shared/sub/cfg", "own/to-sub"), 0);
  struct SteeringCase {
    const char* path;
    const char* refused;  // the step named, or null where the file is read
  };
  const SteeringCase kCases[] = {
      {"shared/cfg", "shared/cfg"},
      {"shared/sub/cfg", "shared/sub"},
      {"own/to-sub", "own/../shared/sub"},
      {"own/cfg", nullptr},
      {"shared/root-cfg", nullptr},
      {"shared/mine/file", nullptr},
  };
  for (const SteeringCase& c : kCases) {
    const FailureSubject subject{.name = c.path};
    struct stat status {};
    int fd = -1;
    const std::optional<RunTimeError> error = testing::Raised([&] {
      fd = OpenFollowingSafely(c.path, kReading, OpenAtRetrying, kWhere, subject, status, nullptr,
                               WalkTrust::kSteering);
    });
    if (c.refused == nullptr) {
      EXPECT_FALSE(error.has_value()) << c.path;
      EXPECT_GE(fd, 0) << c.path << ": " << std::strerror(errno);
    } else {
      ASSERT_TRUE(error.has_value()) << c.path;
      EXPECT_EQ(error->Number(), failure::kAccessError) << c.path;
      EXPECT_EQ(DiagnosticOf(*error).subject, c.refused) << c.path;
    }
    if (fd >= 0) CloseDescriptor(fd);
    const Reached links = OpenUnderTheRule(c.path);
    EXPECT_TRUE(links.status.has_value()) << c.path << ": " << std::strerror(links.error);
  }
}

// A device node of another user in a shared directory is refused before
// anything is read from or written to it; one of the run's own user is
// opened.
TEST_F(PathWalkTest, ADeviceOfAnotherUserInASharedDirectoryIsRefused) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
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

// The place a walk hands on (the directory reached and the last step's
// name in it) is where the file the open found lies, after the links of
// the last step too; a link the rule refuses there, or on the way, or a
// FIFO of another user in a shared directory, refuses the name.
TEST_F(PathWalkTest, ThePlaceReachedHoldsTheFileFoundAfterItsLinks) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  WriteFile("shared/plain", "x");
  ASSERT_EQ(symlink("../own/file", "shared/own-link"), 0);
  ASSERT_EQ(symlink("../own/file", "shared/their-link"), 0);
  ASSERT_EQ(lchown("shared/their-link", kOther, kOther), 0);
  ASSERT_EQ(symlink("../own/absent", "shared/dangling"), 0);
  ASSERT_EQ(mkfifo("shared/their-fifo", 0666), 0);
  ASSERT_EQ(chown("shared/their-fifo", kOther, kOther), 0);
  WriteFile("own/linked", "x");
  ASSERT_EQ(link("own/linked", "shared/their-hard-link"), 0);
  ASSERT_EQ(chown("shared/their-hard-link", kOther, kOther), 0);
  struct PlaceCase {
    const char* name;
    const char* path;
    const char* directory;  // where the place's directory is, from the scratch directory; null when refused
    const char* step;       // the last step there
    int error;              // the open's errno (ENOENT: a missing file, to be made there)
  };
  const PlaceCase kCases[] = {
      {"a plain file", "own/file", "own", "file", 0},
      {"a name of one step", "own", ".", "own", 0},
      {"a plain file in a shared directory", "shared/plain", "shared", "plain", 0},
      {"a missing file", "shared/absent", "shared", "absent", ENOENT},
      {"the run's own link in a shared directory", "shared/own-link", "own", "file", 0},
      {"a dangling link: its target is to be made", "shared/dangling", "own", "absent", ENOENT},
      {"another's link in a private directory", "own/theirs-in-private/file", "own", "file", 0},
      {"the run's own link at a directory step", "shared/mine/inner/deep", "own/inner", "deep", 0},
      {"another's link in a shared directory", "shared/their-link", nullptr, nullptr, 0},
      {"a link to another's link", "own/to-theirs/file", nullptr, nullptr, 0},
      {"another's FIFO in a shared directory", "shared/their-fifo", nullptr, nullptr, 0},
      {"another's file with two links in a shared directory", "shared/their-hard-link", nullptr, nullptr, 0},
  };
  for (const PlaceCase& c : kCases) {
    const FailureSubject subject{.name = c.path};
    struct stat status {};
    FilePlace place;
    int fd = -1;
    int error = 0;
    const std::optional<RunTimeError> refused = testing::Raised([&] {
      fd = OpenFollowingSafely(c.path, O_PATH | O_CLOEXEC, OpenAtRetrying, kWhere, subject, status, &place);
      error = fd < 0 ? errno : 0;
    });
    if (fd >= 0) CloseDescriptor(fd);
    if (c.directory == nullptr) {
      ASSERT_TRUE(refused.has_value()) << c.name;
      EXPECT_EQ(refused->Number(), failure::kAccessError) << c.name;
      continue;
    }
    ASSERT_FALSE(refused.has_value()) << c.name << ": " << refused->what();
    EXPECT_EQ(error, c.error) << c.name;
    ASSERT_TRUE(place.Reached()) << c.name;
    EXPECT_EQ(place.Name(), c.step) << c.name;
    struct stat directory {};
    ASSERT_EQ(fstatat(place.Directory(), "", &directory, AT_EMPTY_PATH), 0) << c.name;
    EXPECT_EQ(directory.st_ino, testing::InodeOf(c.directory)) << c.name;
  }
}

}  // namespace
}  // namespace dictumix
