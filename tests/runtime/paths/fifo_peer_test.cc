// Opening without waiting: FIFOs without a peer, FIFOs with one.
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
#include "tests/support/file_reads.h"

namespace dictumix {
namespace {

using testing::FailureOf;
using testing::Raised;

class FifoPeerTest : public testing::FileTableTest {};

// --- FIFOs and endless devices ---------------------------------------------

// A FIFO with nobody at its other end fails at its open, after a short
// wait, whichever way it is opened.
TEST_F(FifoPeerTest, AFifoWithoutAPeerFailsAtItsOpen) {
  ASSERT_EQ(mkfifo("lonely", 0600), 0);
  struct OpenCase {
    const char* name;
    std::function<void(SequentialFiles&)> open;
  };
  const OpenCase kCases[] = {
      {"reading", [](SequentialFiles& f) { f.OpenInput(Text("lonely"), 1); }},
      {"writing", [](SequentialFiles& f) { f.OpenOutput(Text("lonely"), 1); }},
      {"gathering", [](SequentialFiles& f) { f.OpenGathered(Text("lonely"), 1); }},
  };
  for (const OpenCase& c : kCases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf([&] { c.open(files); }), 24) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
    EXPECT_FALSE(testing::NumberInUse(files, 1)) << c.name;
  }
}

TEST_F(FifoPeerTest, AFifoWithAWriterIsReadToItsEnd) {
  ASSERT_EQ(mkfifo("feed", 0600), 0);
  std::thread writer([] {
    const int fd = open("feed", O_WRONLY);
    if (fd < 0) return;
    const std::string lines = "first\r\nsecond\r\n";
    if (write(fd, lines.data(), lines.size()) < 0) {
    }
    close(fd);
  });
  const std::optional<RunTimeError> error = Raised([&] { files.OpenInput(Text("feed"), 1); });
  if (error) {
    // Let a writer still waiting for a reader go.
    const int fd = open("feed", O_RDONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  writer.join();
  ASSERT_FALSE(error.has_value()) << error->what();
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("first"));
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("second"));
  EXPECT_TRUE(files.AtEnd(1));
}

// A writer that has the FIFO open but has written nothing yet (a program
// started as `slow > feed`) is a writer: the open waits for its bytes, not
// for half a second, and never says that nobody opened the other end.
TEST_F(FifoPeerTest, AFifoWhoseWriterHasNotWrittenYetIsWaitedFor) {
  ASSERT_EQ(mkfifo("feed", 0600), 0);
  // A reader for a moment lets the writer in without blocking; then the
  // writer alone holds the FIFO, with nothing written.
  const int placeholder = open("feed", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(placeholder, 0);
  const int writer = open("feed", O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(close(placeholder), 0);
  const std::optional<RunTimeError> error = Raised([&] { files.OpenInput(Text("feed"), 1); });
  if (!error) {
    const std::string lines = "first\r\n";
    EXPECT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }
  close(writer);
  ASSERT_FALSE(error.has_value()) << error->what();
  EXPECT_EQ(testing::ReadLineOf(files, 1), Text("first"));
  EXPECT_TRUE(files.AtEnd(1));
}

}  // namespace
}  // namespace dictumix
