/*
 * Feeds error numbers straight into SystemFailure and compares the failure number it picks from
 * the error, the action and, for a missing name, the path.
 */
#include "runtime/errors/posix_error.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

// The failures of refusals that a test cannot provoke on real files (a
// read-only or full file system, a quota, a failing disk), next to the
// few whose meaning depends on what was being done.
TEST(PosixErrorTest, MapsSystemErrorsByWhatWasBeingDone) {
  testing::ScratchDirectory scratch;
  // The directory has to exist because ENOENT is judged by it when opening for reading:
  // present/missing.txt lacks only the file and gives 53, while absent/missing.txt lacks its
  // directory and gives 76.
  ASSERT_EQ(mkdir("present", 0755), 0);
  struct MappingCase {
    int error;
    FileAction action;
    const char* path;
    int failure;
  };
  static const MappingCase kCases[] = {
      {ENOENT, FileAction::kOpenForReading, "missing.txt", 53},
      {ENOENT, FileAction::kOpenForReading, "present/missing.txt", 53},
      {ENOENT, FileAction::kOpenForReading, "absent/missing.txt", 76},
      {ENOENT, FileAction::kOpenForWriting, "missing.txt", 76},
      {ENOTDIR, FileAction::kOpenForReading, "a/b", 76},
      {EROFS, FileAction::kOpenForWriting, "x", 75},
      {EPERM, FileAction::kOpenForWriting, "x", 75},
      {ENAMETOOLONG, FileAction::kOpenForReading, "x", 64},
      {EMFILE, FileAction::kOpenForReading, "x", 53},
      {ENFILE, FileAction::kOpenForWriting, "x", 67},
      {EDQUOT, FileAction::kOpenForWriting, "x", 67},
      {ENXIO, FileAction::kOpenForWriting, "x", 67},
      {EAGAIN, FileAction::kOpenForWriting, "x", 70},
      {EIO, FileAction::kReadFile, "", 75},
      {EIO, FileAction::kReadDevice, "", 57},
      {EDQUOT, FileAction::kWriteFile, "", 61},
      {EFBIG, FileAction::kWriteFile, "", 61},
      {kShortWrite, FileAction::kWriteFile, "", 61},
      {EIO, FileAction::kWriteFile, "", 75},
      {EPIPE, FileAction::kWriteFile, "", 75},
      {ENOSPC, FileAction::kWriteDevice, "", 61},
      {kShortWrite, FileAction::kWriteDevice, "", 57},
      {EIO, FileAction::kWriteDevice, "", 57},
      {ESPIPE, FileAction::kSeek, "", 75},
  };
  // One error can map to different failures. EDQUOT gives 67 on opening but 61 on writing, and EIO
  // gives 57 on a device but 75 on a file. When opening for writing, ENOENT gives 76 even for a
  // bare name, since a missing file alone would have been created.
  for (const MappingCase& c : kCases) {
    EXPECT_EQ(SystemFailure(c.error, c.action, {0x1100, 0x0010}, nullptr, c.path).Number(), c.failure)
        << "errno " << c.error << ", action " << static_cast<int>(c.action) << ", " << c.path;
  }
}

}  // namespace
}  // namespace dictumix
