// The system-call layer: the one write loop under each policy, on pipes
// whose capacity the test sets, and the errors the wrappers hand back.
#include "runtime/base/system_calls.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"

namespace dictumix {
namespace {

// A pipe of one page, whose write end is non-blocking when asked.
class SmallPipe {
 public:
  explicit SmallPipe(bool nonBlocking) {
    if (pipe2(ends_, O_CLOEXEC) != 0) return;
    capacity_ = fcntl(ends_[1], F_SETPIPE_SZ, 4096);
    if (nonBlocking) fcntl(ends_[1], F_SETFL, fcntl(ends_[1], F_GETFL) | O_NONBLOCK);
  }
  ~SmallPipe() {
    CloseWriteEnd();
    if (ends_[0] >= 0) close(ends_[0]);
  }
  SmallPipe(const SmallPipe&) = delete;
  SmallPipe& operator=(const SmallPipe&) = delete;

  int ReadEnd() const { return ends_[0]; }
  int WriteEnd() const { return ends_[1]; }
  // The bytes the pipe holds when nobody reads it.
  std::size_t Capacity() const { return static_cast<std::size_t>(capacity_); }
  void CloseWriteEnd() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }
  // Everything that comes through until the write end is closed.
  std::string ReadAll() const {
    std::string received;
    char chunk[1024];
    ssize_t n = 0;
    while ((n = read(ends_[0], chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(n));
    return received;
  }

 private:
  int ends_[2] = {-1, -1};
  int capacity_ = -1;
};

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST(WriteWholeTest, AFullNonBlockingPipeFailsAFileWriteAfterThePartItTook) {
  SmallPipe pipe(/*nonBlocking=*/true);
  ASSERT_GT(pipe.Capacity(), 0u);
  const WriteResult result = WriteWhole(pipe.WriteEnd(), Bytes(pipe.Capacity() * 2), kFileWrites);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.error, EAGAIN);
  EXPECT_EQ(result.taken, pipe.Capacity());
}

TEST(WriteWholeTest, ADeviceWriteThatTakesAPartFailsAtOnce) {
  SmallPipe pipe(/*nonBlocking=*/true);
  ASSERT_GT(pipe.Capacity(), 0u);
  const WriteResult result = WriteWhole(pipe.WriteEnd(), Bytes(pipe.Capacity() * 2), kDeviceWrites);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.error, kShortWrite);
  EXPECT_EQ(result.taken, pipe.Capacity());
}

// The terminal's policy waits for room; the reader frees it only by
// reading, so the write can only complete through that wait.
TEST(WriteWholeTest, TheTerminalWaitsForRoomAndWritesEverything) {
  SmallPipe pipe(/*nonBlocking=*/true);
  ASSERT_GT(pipe.Capacity(), 0u);
  const std::string bytes = Bytes(pipe.Capacity() * 5 + 17);
  std::string received;
  std::thread reader([&] { received = pipe.ReadAll(); });
  const WriteResult result = WriteWhole(pipe.WriteEnd(), bytes, kTerminalWrites);
  pipe.CloseWriteEnd();
  reader.join();
  EXPECT_TRUE(result.complete) << result.error;
  EXPECT_EQ(result.taken, bytes.size());
  EXPECT_EQ(received, bytes);
}

TEST(WriteWholeTest, ABlockingPipeTakesEverythingInParts) {
  SmallPipe pipe(/*nonBlocking=*/false);
  const std::string bytes = Bytes(pipe.Capacity() * 3 + 5);
  std::string received;
  std::thread reader([&] { received = pipe.ReadAll(); });
  const WriteResult result = WriteWhole(pipe.WriteEnd(), bytes, kFileWrites);
  pipe.CloseWriteEnd();
  reader.join();
  EXPECT_TRUE(result.complete) << result.error;
  EXPECT_EQ(received, bytes);
}

// A handler for SIGUSR1 installed without SA_RESTART for the object's
// lifetime: a blocked call that the signal interrupts fails with EINTR. The
// handler counts the signals it took.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { taken.fetch_add(1); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    installed_ = sigaction(SIGUSR1, &action, &previous_) == 0;
  }
  ~InterruptingSignal() {
    if (installed_) sigaction(SIGUSR1, &previous_, nullptr);
  }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

  bool Installed() const { return installed_; }
  // The signals the handler has taken so far.
  static int Taken() { return taken.load(); }

 private:
  static inline std::atomic<int> taken{0};

  bool installed_ = false;
  struct sigaction previous_ {};
};

// Whether the thread `tid` of this process sleeps in one of the system
// calls `calls` (/proc/self/task/TID/syscall names the call it is in).
bool SleepsIn(pid_t tid, const std::vector<long>& calls) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  std::ifstream statFile(task + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size() || stat[nameEnd + 2] != 'S') return false;
  std::ifstream syscallFile(task + "/syscall");
  long call = -1;
  if (!(syscallFile >> call)) return false;
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

struct InterruptCase {
  const char* name;
  bool nonBlocking;     // the write end is non-blocking: the terminal's wait for room is what is cut
  WritePolicy policy;
};

// A signal cuts the write (or the wait for room) while the pipe is full and
// nobody reads it; WriteWhole carries the write on, and everything arrives
// once the test reads. The writer is signalled only once the test has seen
// it asleep in the call, and the test reads only once the handler has run,
// so the signal cannot come before the call nor after room was made.
TEST(WriteWholeTest, ASignalWithoutRestartCutsNoWrite) {
  const InterruptCase cases[] = {
      {"a file's write", false, kFileWrites},
      {"a device's write", false, kDeviceWrites},
      {"the terminal's write", false, kTerminalWrites},
      {"the terminal's wait for room", true, kTerminalWrites},
  };
  const InterruptingSignal signal;
  ASSERT_TRUE(signal.Installed());
  for (const InterruptCase& c : cases) {
    SmallPipe pipe(/*nonBlocking=*/true);
    ASSERT_GT(pipe.Capacity(), 0u) << c.name;
    const std::string full = Bytes(pipe.Capacity());
    ASSERT_EQ(write(pipe.WriteEnd(), full.data(), full.size()), static_cast<ssize_t>(full.size())) << c.name;
    if (!c.nonBlocking) fcntl(pipe.WriteEnd(), F_SETFL, fcntl(pipe.WriteEnd(), F_GETFL) & ~O_NONBLOCK);
    const std::string bytes = Bytes(100);

    std::promise<pid_t> writerTid;
    std::atomic<bool> done{false};
    WriteResult result;
    std::thread writer([&] {
      writerTid.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
      result = WriteWhole(pipe.WriteEnd(), bytes, c.policy);
      pipe.CloseWriteEnd();
      done = true;
    });
    const pid_t tid = writerTid.get_future().get();
    const std::vector<long> calls = {SYS_write, SYS_poll, SYS_ppoll};
    while (!done && !SleepsIn(tid, calls)) std::this_thread::yield();
    const bool waited = !done;
    if (waited) {
      const int signalsBefore = InterruptingSignal::Taken();
      if (pthread_kill(writer.native_handle(), SIGUSR1) == 0) {
        while (InterruptingSignal::Taken() == signalsBefore) std::this_thread::yield();
      } else {
        ADD_FAILURE() << c.name << ": the writer could not be signalled";
      }
    }

    const std::string received = pipe.ReadAll();
    writer.join();
    EXPECT_TRUE(waited) << c.name << ": the write did not wait for the full pipe";
    EXPECT_TRUE(result.complete) << c.name << ": error " << result.error;
    EXPECT_EQ(result.taken, bytes.size()) << c.name;
    EXPECT_EQ(received.size(), full.size() + bytes.size()) << c.name;
    EXPECT_TRUE(received == full + bytes) << c.name << ": the bytes came through changed";
  }
}

TEST(SystemCallsTest, RefusalsComeBackAsErrorValues) {
  testing::ScratchDirectory scratch;
  EXPECT_EQ(OpenRetrying("missing/file", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  const int fd = OpenRetrying("file", O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteWhole(fd, "0123456789", kFileWrites).taken, 10u);
  EXPECT_EQ(CutRetrying(fd, 4), 0);
  EXPECT_EQ(CutRetrying(fd, -1), EINVAL);
  char buffer[16];
  EXPECT_EQ(ReadRetrying(fd, buffer, sizeof buffer), 0);  // the offset is past the cut
  EXPECT_EQ(CloseDescriptor(fd), 0);
  EXPECT_EQ(testing::ReadFile("file"), "0123");
  EXPECT_EQ(CloseDescriptor(fd), EBADF);
  const WriteResult closed = WriteWhole(fd, "x", kFileWrites);
  EXPECT_FALSE(closed.complete);
  EXPECT_EQ(closed.error, EBADF);
}

}  // namespace
}  // namespace dictumix

namespace dictumix {
namespace {

// In a child: closes `closed`, opens the closed standard streams and exits
// with a bit set for each of 0, 1 and 2 that does not lead to /dev/null in
// its right direction, or 8 when the call reported a failure.
int StreamsAfterOpening(const std::vector<int>& closed) {
  const pid_t child = fork();
  if (child == 0) {
    for (int fd : closed) close(fd);
    if (!OpenClosedStandardStreams()) _exit(8);
    int wrong = 0;
    for (int fd = 0; fd <= 2; ++fd) {
      char target[64] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(fd);
      const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      const int flags = fcntl(fd, F_GETFL);
      const int wanted = fd == 0 ? O_RDONLY : O_WRONLY;
      const bool isNull = n > 0 && std::string(target, static_cast<std::size_t>(n)) == "/dev/null";
      const bool closedHere = std::find(closed.begin(), closed.end(), fd) != closed.end();
      if (closedHere && (!isNull || (flags & O_ACCMODE) != wanted)) wrong |= 1 << fd;
      if (!closedHere && flags < 0) wrong |= 1 << fd;
    }
    _exit(wrong);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(SystemCallsTest, ClosedStandardStreamsAreOpenedOnDevNull) {
  const std::vector<std::vector<int>> kClosed = {{}, {0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : kClosed) {
    std::string name;
    for (int fd : closed) name += std::to_string(fd) + " ";
    EXPECT_EQ(StreamsAfterOpening(closed), 0) << "closed: " << name;
  }
}

}  // namespace
}  // namespace dictumix
