#include "runtime/terminal/output_sinks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "runtime/errors/run_time_error.h"
#include "runtime/console/screen_renderer.h"
#include "runtime/terminal/terminal_modes.h"
#include "runtime/terminal/terminal_signals.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/test_files.h"

namespace dictumix {
namespace {

using testing::Escaped;

// A pipe whose reader collects all that comes until the write end closes.
class CollectedPipe {
 public:
  CollectedPipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    reader_ = std::thread([this] {
      char bytes[4096];
      ssize_t n;
      while ((n = read(ends_[0], bytes, sizeof bytes)) > 0) received_.append(bytes, static_cast<std::size_t>(n));
    });
  }
  ~CollectedPipe() {
    Received();
    close(ends_[0]);
  }
  CollectedPipe(const CollectedPipe&) = delete;
  CollectedPipe& operator=(const CollectedPipe&) = delete;

  int WriteEnd() const { return ends_[1]; }
  // Closes the write end and returns all that came.
  const std::string& Received() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
    if (reader_.joinable()) reader_.join();
    return received_;
  }

 private:
  int ends_[2] = {-1, -1};
  std::thread reader_;
  std::string received_;
};

TEST(OutputSinksTest, APlainTerminalGetsGlyphsAndARedirectedOutputTheBytes) {
  struct SinkCase {
    const char* name;
    bool translate;
    std::string bytes, expected;
  } cases[] = {
      {"box drawing", true, "\xc9\xcd\xbb", "\u2554\u2550\u2557"},
      {"controls a plain terminal does", true, std::string("\x07\x09\x0a\x0d", 4), std::string("\x07\x09\x0a\x0d", 4)},
      {"home and clear as new lines", true, "a\x0b" "b\x0c" "c", "a\r\nb\r\nc"},
      {"escape and NUL as their glyphs", true, std::string("\x1b[H\0", 4), "\u2190[H "},
      {"letters", true, "Abc", "Abc"},
      {"redirected: every byte as it is", false, std::string("\xc9\x1b[m\x0c\0", 6), std::string("\xc9\x1b[m\x0c\0", 6)},
  };
  for (const SinkCase& c : cases) {
    CollectedPipe pipe;
    DescriptorSink sink(pipe.WriteEnd(), c.translate);
    sink.Write(c.bytes);
    EXPECT_EQ(Escaped(pipe.Received()), Escaped(c.expected)) << c.name;
  }
}

// A refused write is kept as the console's failure, not raised, and the
// sink writes nothing more: the run goes on to complete its files.
TEST(OutputSinksTest, ARefusedWriteIsKeptAndNothingMoreIsWritten) {
  TerminalSignals signals;
  struct RefusedCase {
    const char* name;
    bool screen;  // the screen's sink, else the redirected output's
    bool full;    // /dev/full, else a pipe without a reader
    int number;
    unsigned offset;
  } cases[] = {
      {"the redirected output on a full device", false, true, 61, 0x0030},
      {"the redirected output into a pipe without a reader", false, false, 75, 0x0030},
      {"the screen on a full device", true, true, 61, 0x0020},
  };
  for (const RefusedCase& c : cases) {
    int ends[2] = {-1, -1};
    int fd;
    if (c.full) {
      fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else {
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      close(ends[0]);
      fd = ends[1];
    }
    ASSERT_GE(fd, 0) << c.name;
    DescriptorSink redirected(fd, false);
    ScreenSink screen(fd, signals);
    ByteSink& sink = c.screen ? static_cast<ByteSink&>(screen) : redirected;
    const auto failure = [&] { return c.screen ? screen.Failure() : redirected.Failure(); };
    EXPECT_EQ(failure(), nullptr) << c.name;
    EXPECT_NO_THROW(sink.Write("lost")) << c.name << ": kept, not raised, and not ended by SIGPIPE either";
    const RunTimeError* kept = failure();
    ASSERT_NE(kept, nullptr) << c.name;
    EXPECT_EQ(kept->Number(), c.number) << c.name;
    EXPECT_EQ(kept->Where().segment, 0x1200) << c.name;
    EXPECT_EQ(kept->Where().offset, c.offset) << c.name;
    // The same descriptor made good again gets nothing more: the first
    // refusal ends the console's writing.
    int good[2];
    ASSERT_EQ(pipe2(good, O_CLOEXEC), 0);
    ASSERT_EQ(dup2(good[1], fd), fd);
    close(good[1]);
    sink.Write("after");
    EXPECT_EQ(failure(), kept) << c.name << ": the first failure stays the one kept";
    close(fd);
    char byte;
    EXPECT_EQ(read(good[0], &byte, 1), 0) << c.name << ": nothing written after the refusal";
    close(good[0]);
  }
}

// After a stop and a continue the screen first gets the drawing's modes
// back, once. A child draws, stops itself and, continued, draws on; then it
// sends a separator and the modes' bytes as its renderer has them.
TEST(OutputSinksTest, TheScreenAfterAContinueGetsTheDrawingsModesFirst) {
  CollectedPipe pipe;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a group of its own, which a stop signal stops
    TerminalModes modes(-1);
    TerminalSignals signals;
    ScreenSink sink(pipe.WriteEnd(), signals);
    ScreenRenderer renderer(80, 25, true, sink);
    sink.Serve(renderer);
    signals.Install(pipe.WriteEnd(), renderer.RestoreBytes(), modes);
    renderer.ClearAll(0x1e);  // the drawing starts
    renderer.Flush(1, 1);
    sink.Write("a");
    raise(SIGTSTP);  // as Ctrl-Z
    sink.Write("b");
    sink.Write("c");
    const std::string tail = "|" + renderer.ResumeBytes();
    _exit(write(pipe.WriteEnd(), tail.data(), tail.size()) == static_cast<ssize_t>(tail.size()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the child stopped";
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string& received = pipe.Received();
  const std::size_t bar = received.rfind('|');
  ASSERT_NE(bar, std::string::npos) << Escaped(received);
  const std::string resumed = received.substr(bar + 1);
  ASSERT_FALSE(resumed.empty());
  const std::size_t a = received.rfind('a', bar);
  ASSERT_NE(a, std::string::npos);
  // Between the drawing and its going on, the stop's restoring bytes.
  const std::string afterA = received.substr(a + 1, bar - a - 1);
  const std::string end = resumed + "bc";
  ASSERT_GE(afterA.size(), end.size()) << Escaped(afterA);
  EXPECT_EQ(Escaped(afterA.substr(afterA.size() - end.size())), Escaped(end));
  EXPECT_EQ(afterA.find(resumed), afterA.size() - end.size()) << "once: " << Escaped(afterA);
}

TEST(PipeRuleTest, TellsPipesAndSocketsFromOtherFiles) {
  testing::ScratchDirectory directory;
  testing::PseudoTerminal pty(80, 25);
  int pipeEnds[2], socketEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socketEnds), 0);
  const int file = open("plain", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  struct ProbeCase {
    const char* name;
    int fd;
    bool pipeOrSocket;
  } cases[] = {
      {"a pipe", pipeEnds[1], true},        {"a socket", socketEnds[0], true},
      {"a regular file", file, false},      {"/dev/null", null, false},
      {"a terminal", pty.Slave(), false},  {"a closed descriptor", 1000, false},
  };
  for (const ProbeCase& c : cases) EXPECT_EQ(IsPipeOrSocket(c.fd), c.pipeOrSocket) << c.name;
  for (int fd : {pipeEnds[0], pipeEnds[1], socketEnds[0], socketEnds[1], file, null}) close(fd);
}

}  // namespace
}  // namespace dictumix
