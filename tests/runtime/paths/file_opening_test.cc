// Opening under the shared-directory rule: what is swapped in after the
// walk is judged on its descriptor.
#include "runtime/paths/file_opening.h"

#include "runtime/paths/fifo_peer.h"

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

#include "runtime/paths/file_failures.h"
#include "runtime/lines/line_scanner.h"
#include "runtime/files/sequential_files.h"
#include "runtime/errors/run_time_error.h"
#include "runtime/base/system_calls.h"
#include "tests/support/file_table_fixture.h"
#include "tests/support/raised_failure.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::FailureOf;
using testing::Raised;

// --- A file swapped in after the walk --------------------------------------

// What SwappingOpen puts in the place of the name it is asked to open, as
// another user would between the walk to the name's directory and the
// open; and the reader it keeps on a FIFO it makes, when asked to.
enum class SwappedIn { kFifo, kLinkToPrivate };
SwappedIn gSwappedIn = SwappedIn::kFifo;
bool gReadTheFifo = false;
int gFifoReader = -1;

// An opening function that first replaces `name` in `directory` by a FIFO
// or a link of user 65534, then opens it as the file layer does.
int SwappingOpen(int directory, const char* name, int flags) {
  unlinkat(directory, name, 0);
  if (gSwappedIn == SwappedIn::kFifo) {
    if (mkfifoat(directory, name, 0666) != 0 || fchownat(directory, name, 65534, 65534, 0) != 0) return -1;
    if (gReadTheFifo) gFifoReader = openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } else if (symlinkat("../private/secret", directory, name) != 0 ||
             fchownat(directory, name, 65534, 65534, AT_SYMLINK_NOFOLLOW) != 0) {
    return -1;
  }
  return OpenAtRetrying(directory, name, flags);
}

// What was opened is judged on its descriptor: a FIFO or a link put in a
// shared directory after the walk's looks is refused with 75 at once,
// nothing read from the FIFO, written to it, or written through the link.
TEST(FileSwappedInTest, IsJudgedOnItsDescriptorAndRefused) {
  if (!testing::RunAsRoot()) GTEST_SKIP() << testing::kNeedsRoot;
  constexpr int kReading = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  constexpr int kWriting = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  struct SwapCase {
    const char* name;
    SwappedIn swappedIn;
    int flags;
    bool readTheFifo;
  };
  const SwapCase kCases[] = {
      {"a FIFO, for reading", SwappedIn::kFifo, kReading, false},
      {"a FIFO with a reader, for writing", SwappedIn::kFifo, kWriting, true},
      {"a link to a private file, for writing", SwappedIn::kLinkToPrivate, kWriting, false},
      {"a link to a private file, for reading", SwappedIn::kLinkToPrivate, kReading, false},
  };
  for (const SwapCase& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDirectory scratch;
    ASSERT_EQ(mkdir("private", 0700), 0);
    testing::WriteFile("private/secret", "secret\r\n");
    // World-writable without the sticky bit, where the system's own
    // protections of sticky directories do not refuse the open first.
    ASSERT_EQ(mkdir("shared", 0777), 0);
    ASSERT_EQ(chmod("shared", 0777), 0);
    testing::WriteFile("shared/bulletin", "old\r\n");
    gSwappedIn = c.swappedIn;
    gReadTheFifo = c.readTheFifo;
    const FailureSubject subject{.name = "shared/bulletin"};
    const auto start = std::chrono::steady_clock::now();
    const std::optional<RunTimeError> error = Raised([&] {
      struct stat status {};
      const int fd = OpenFollowingSafely("shared/bulletin", c.flags, SwappingOpen, {segment::kFiles, 0x0010},
                                         subject, status);
      if (fd >= 0) CloseDescriptor(fd);
    });
    ASSERT_TRUE(error.has_value()) << "what was swapped in was opened";
    EXPECT_EQ(error->Number(), failure::kAccessError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kPeerWaitMilliseconds));
    EXPECT_EQ(testing::ReadFile("private/secret"), "secret\r\n");
    if (gFifoReader >= 0) {
      char byte = 0;
      EXPECT_LE(read(gFifoReader, &byte, 1), 0) << "a byte was written to the FIFO";
      close(gFifoReader);
      gFifoReader = -1;
    }
  }
}

}  // namespace
}  // namespace dictumix
