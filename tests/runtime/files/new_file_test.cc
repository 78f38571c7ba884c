// A new file made at a walk's place: unnamed until it is put in place,
// then renamed in the directory the walk reached whatever was swapped on
// the way; without unnamed files, the new files of one directory share one
// directory of their own, removed with the last of them.
#include "runtime/files/new_file.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>

#include "runtime/errors/run_time_error.h"
#include "runtime/paths/file_opening.h"
#include "runtime/base/system_calls.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::ReadFile;
using testing::TemporaryFiles;
using testing::WriteFile;

// The place of `path`, as the file layer's walk reaches it.
FilePlace PlaceOf(const std::string& path) {
  FilePlace place;
  struct stat status {};
  const FailureSubject subject{.name = path};
  const int fd = OpenFollowingSafely(path, O_PATH | O_CLOEXEC, OpenAtRetrying, {segment::kFiles, 0}, subject,
                                     status, &place);
  if (fd >= 0) CloseDescriptor(fd);
  return place;
}

// From now on this process is refused unnamed files (O_TMPFILE) with
// EOPNOTSUPP, as a file system without them refuses them. For a child.
bool RefuseUnnamedFiles() {
  constexpr unsigned kUnnamed = O_TMPFILE & ~O_DIRECTORY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The names inside the directory `path`.
std::size_t EntriesIn(const std::string& path) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

TEST(NewFileTest, IsUnnamedUntilPutInPlaceAndKeepsTheOldModeAndOwner) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  testing::ScratchDirectory scratch;
  WriteFile("bulletin", "old\r\n");
  ASSERT_EQ(chmod("bulletin", 0640), 0);
  ASSERT_EQ(chown("bulletin", 65534, 65534), 0);
  struct stat old {};
  ASSERT_EQ(stat("bulletin", &old), 0);
  const FilePlace place = PlaceOf("bulletin");
  ASSERT_TRUE(place.Reached());
  NewFile made;
  ASSERT_EQ(made.Make(place, old), 0);
  ASSERT_EQ(made.Write("new\r\n"), 0);
  EXPECT_EQ(EntriesIn("."), 1u) << "the new file has a name before it is put in place";
  ASSERT_EQ(made.PutInPlace(place), 0);
  EXPECT_EQ(ReadFile("bulletin"), "new\r\n");
  struct stat now {};
  ASSERT_EQ(stat("bulletin", &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mode & 07777, 0640u);
  EXPECT_EQ(now.st_uid, 65534u);
  EXPECT_EQ(now.st_gid, 65534u);
  EXPECT_TRUE(TemporaryFiles().empty());
}

// The place's directory moved away and another put at its name after the
// walk: the new file goes where the walk led, and nothing to the other.
TEST(NewFileTest, GoesIntoTheDirectoryTheWalkReachedWhateverIsSwappedOnTheWay) {
  testing::ScratchDirectory scratch;
  ASSERT_EQ(mkdir("d", 0755), 0);
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  WriteFile("d/bulletin", "old\r\n");
  struct stat old {};
  ASSERT_EQ(stat("d/bulletin", &old), 0);
  const FilePlace place = PlaceOf("d/bulletin");
  ASSERT_EQ(rename("d", "d.moved"), 0);
  ASSERT_EQ(symlink("elsewhere", "d"), 0);
  NewFile made;
  ASSERT_EQ(made.Make(place, old), 0);
  ASSERT_EQ(made.Write("new\r\n"), 0);
  ASSERT_EQ(made.PutInPlace(place), 0);
  EXPECT_EQ(ReadFile("d.moved/bulletin"), "new\r\n");
  EXPECT_EQ(EntriesIn("elsewhere"), 0u);
}

// Without unnamed files the new files of one directory are made in one
// .dictumix- directory, which goes with the last of them; another
// directory gets one of its own.
TEST(NewFileTest, WithoutUnnamedFilesTheNewFilesOfADirectoryShareOneTemporaryName) {
  testing::ScratchDirectory scratch;
  ASSERT_EQ(mkdir("other", 0755), 0);
  WriteFile("a", "old a\r\n");
  WriteFile("b", "old b\r\n");
  WriteFile("other/c", "old c\r\n");
  const int status = testing::InChild([] {
    if (!RefuseUnnamedFiles()) return 1;
    const FilePlace a = PlaceOf("a");
    const FilePlace b = PlaceOf("b");
    const FilePlace c = PlaceOf("other/c");
    struct stat old {};
    if (stat("a", &old) != 0) return 2;
    NewFile first;
    NewFile second;
    NewFile third;
    if (first.Make(a, old) != 0 || second.Make(b, old) != 0 || third.Make(c, old) != 0) return 3;
    if (first.Write("new a\r\n") != 0 || second.Write("new b\r\n") != 0) return 4;
    const auto shared = TemporaryFiles();
    if (shared.size() != 1 || EntriesIn(shared.front()) != 2 || TemporaryFiles("other").size() != 1) return 5;
    if (first.PutInPlace(a) != 0) return 6;
    if (TemporaryFiles() != shared || EntriesIn(shared.front()) != 1) return 7;
    second.Remove();
    third.Remove();
    return TemporaryFiles().empty() && TemporaryFiles("other").empty() ? 0 : 8;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile("a"), "new a\r\n");
  EXPECT_EQ(ReadFile("b"), "old b\r\n");
  EXPECT_EQ(ReadFile("other/c"), "old c\r\n");
}

// An unnamed file takes a free name whole, and never a name another file
// has: that file keeps its bytes.
TEST(LinkUnnamedFileTest, NamesTheFileOnlyWhereTheNameIsFree) {
  testing::ScratchDirectory scratch;
  WriteFile("taken", "old\r\n");
  const int directory = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  const int fd = openat(directory, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0644);
  if (fd < 0) {
    close(directory);
    GTEST_SKIP() << "this file system makes no unnamed file (O_TMPFILE)";
  }
  ASSERT_EQ(write(fd, "new\r\n", 5), 5);
  EXPECT_EQ(LinkUnnamedFile(fd, directory, "taken"), EEXIST);
  EXPECT_EQ(ReadFile("taken"), "old\r\n");
  EXPECT_EQ(LinkUnnamedFile(fd, directory, "free"), 0);
  EXPECT_EQ(ReadFile("free"), "new\r\n");
  close(fd);
  close(directory);
}

}  // namespace
}  // namespace dictumix
