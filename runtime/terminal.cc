#include "runtime/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "runtime/cp437.h"
#include "runtime/pipe_signal_hold.h"
#include "runtime/posix_error.h"
#include "runtime/run_time_error.h"
#include "runtime/screen_renderer.h"
#include "runtime/system_calls.h"
#include "runtime/terminal_modes.h"
#include "runtime/terminal_signals.h"

namespace dictumix {

namespace {

constexpr FailureLocation kDisplayWriteLocation{segment::kConsole, 0x0020};
constexpr FailureLocation kOutputWriteLocation{segment::kConsole, 0x0030};

constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 25;
constexpr int kCursorQueryMilliseconds = 200;
constexpr long kKeyPauseNanoseconds = 150L * 1000 * 1000;

bool SameDevice(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A process in the background of the terminal that controls it would be
// stopped by changing its modes or reading it. A terminal that is not the
// controlling one has no such rule.
bool InBackground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group != -1 && group != getpgrp();
}

bool IsPipeOrSocket(int fd) {
  struct stat s {};
  return fstat(fd, &s) == 0 && (S_ISFIFO(s.st_mode) || S_ISSOCK(s.st_mode));
}

bool IsCharacterDevice(int fd) {
  struct stat s {};
  return fstat(fd, &s) == 0 && S_ISCHR(s.st_mode);
}

long long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The row and column of a cursor-position report ESC [ row ; column R in
// `answer`, if there is one.
std::optional<std::pair<int, int>> ParseCursorReport(const std::string& answer) {
  std::size_t start = answer.rfind("\x1b[");
  while (start != std::string::npos) {
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (std::size_t i = start + 2; i < answer.size(); ++i) {
      const char c = answer[i];
      if (c >= '0' && c <= '9') {
        numbers[which] = std::min(numbers[which] * 10 + (c - '0'), 9999);
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else if (c == 'R' && which == 1 && digits) {
        return std::make_pair(numbers[0], numbers[1]);
      } else {
        break;
      }
    }
    if (start == 0) break;
    start = answer.rfind("\x1b[", start - 1);
  }
  return std::nullopt;
}

// Writes the console's bytes to a descriptor; a refused write is the
// failure of the console operation.
class DescriptorSink : public ByteSink {
 public:
  DescriptorSink(int fd, bool translate) : fd_(fd), translate_(translate) {
    pipe_ = IsPipeOrSocket(fd);
    device_ = IsCharacterDevice(fd);
  }

  void Write(std::string_view bytes) override {
    std::string_view out = bytes;
    if (translate_) {
      glyphs_.clear();
      for (char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == 7 || byte == 9 || byte == 10 || byte == 13) {
          glyphs_ += ch;
        } else if (byte == 11 || byte == 12) {
          // A plain terminal can neither home nor clear: a new line instead.
          glyphs_ += "\r\n";
        } else {
          glyphs_ += Cp437Glyph(byte);
        }
      }
      out = glyphs_;
    }
    PipeSignalHold hold(pipe_);
    const WriteResult written = WriteWhole(fd_, out, kTerminalWrites);
    if (!written.complete) {
      RaiseSystemFailure(written.error, device_ ? FileAction::kWriteDevice : FileAction::kWriteFile,
                         kOutputWriteLocation, &StandardOutput());
    }
  }

 private:
  int fd_;
  bool translate_;  // a plain terminal: code page 437 shown as UTF-8
  bool pipe_ = false;
  bool device_ = false;
  std::string glyphs_;
};

// Writes the renderer's bytes to the terminal; a refused write is the
// failure of the console operation.
class ScreenSink : public ByteSink {
 public:
  ScreenSink(int fd, TerminalSignals& signals) : fd_(fd), signals_(signals) {}

  void Write(std::string_view bytes) override {
    signals_.MarkScreenChanged(true);
    const WriteResult written = WriteWhole(fd_, bytes, kTerminalWrites);
    if (!written.complete) {
      RaiseSystemFailure(written.error, FileAction::kWriteDevice, kDisplayWriteLocation, &StandardOutput());
    }
  }

 private:
  int fd_;
  TerminalSignals& signals_;
};

// The console's start on an output that is a terminal or not, before the
// cursor is known: the size the output's terminal reports, brought into
// the console's ranges, or 80 by 25.
ConsoleSetup SizedSetup(int outputFd, bool outputTerminal, bool inputTerminal, bool plain) {
  ConsoleSetup setup;
  setup.OutputRedirected = !outputTerminal;
  setup.InputRedirected = !inputTerminal;
  setup.PlainOutput = plain;
  setup.Width = kDefaultWidth;
  setup.Height = kDefaultHeight;
  setup.CursorRow = 1;
  setup.CursorColumn = 1;
  winsize size{};
  if (outputTerminal && ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    setup.Width = std::min<int>(size.ws_col, 255);
    setup.Height = std::clamp<int>(size.ws_row, 2, 255);
  }
  return setup;
}

// Whether the environment variable `name` is set to `value`.
bool VariableIs(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set != nullptr && std::strcmp(set, value) == 0;
}

// Whether NO_COLOR leaves the colours on: unset or empty.
bool ColoursWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour == nullptr || noColour[0] == '\0';
}

}  // namespace

struct Terminal::Impl {
  Impl(int in, int out);

  // Asks the terminal where its cursor stands.
  std::optional<std::pair<int, int>> QueryCursor();

  int inputFd;
  int outputFd;
  bool outputTerminal;  // the standard output is a terminal
  bool inputTerminal;   // the standard input is a terminal
  bool plain;           // TERM=dumb: plain lines only
  bool colour;          // NO_COLOR unset or empty
  ConsoleSetup setup;
  bool lateAnswer = false;  // no answer came in time: echo stays off to the end

  TerminalModes modes;
  TerminalSignals signals;
  ScreenSink screenSink;
  ScreenRenderer renderer;
  DescriptorSink rawSink;
  DescriptorSink plainSink;
};

Terminal::Impl::Impl(int in, int out)
    : inputFd(in),
      outputFd(out),
      outputTerminal(isatty(out) == 1),
      inputTerminal(isatty(in) == 1),
      plain(outputTerminal && VariableIs("TERM", "dumb")),
      colour(ColoursWanted()),
      setup(SizedSetup(out, outputTerminal, inputTerminal, plain)),
      modes(in),
      screenSink(out, signals),
      renderer(setup.Width, setup.Height, colour, screenSink),
      rawSink(out, false),
      plainSink(out, true) {
  if (!outputTerminal) return;
  signals.Install(outputFd, renderer.RestoreBytes(), modes);
  if (plain) return;
  if (std::optional<std::pair<int, int>> at = QueryCursor()) {
    setup.CursorRow = std::clamp(at->first, 1, setup.Height);
    setup.CursorColumn = std::clamp(at->second, 1, setup.Width);
  } else {
    // No answer: the cursor stands on the line after the command, taken as
    // the bottom row.
    setup.CursorRow = setup.Height;
    setup.CursorColumn = 1;
  }
}

std::optional<std::pair<int, int>> Terminal::Impl::QueryCursor() {
  if (!inputTerminal || !SameDevice(inputFd, outputFd) || InBackground(outputFd)) {
    return std::nullopt;
  }
  if (!modes.EnterRawMode(RawMode::kAnswer)) return std::nullopt;
  std::optional<std::pair<int, int>> at;
  static constexpr char kQuery[] = "\x1b[6n";
  if (WriteWhole(outputFd, std::string_view(kQuery, sizeof kQuery - 1), kTerminalWrites).complete) {
    std::string answer;
    const long long deadline = MillisecondsNow() + kCursorQueryMilliseconds;
    for (;;) {
      const long long left = deadline - MillisecondsNow();
      if (left <= 0) break;
      pollfd p{inputFd, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (p.revents & POLLIN) == 0) break;
      char bytes[64];
      const ssize_t n = read(inputFd, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      answer.append(bytes, static_cast<std::size_t>(n));
      at = ParseCursorReport(answer);
      if (at) break;
      if (answer.size() > 1024) answer.erase(0, answer.size() - 64);
    }
  }
  if (at) {
    modes.LeaveRawMode();
  } else {
    // The answer may still come: without echo it cannot show on the screen,
    // and Restore discards it before the shell would read it.
    modes.EnterRawMode(RawMode::kQuiet);
    lateAnswer = true;
  }
  return at;
}

Terminal::Terminal(int inputFd, int outputFd) : impl_(std::make_unique<Impl>(inputFd, outputFd)) {}

Terminal::~Terminal() { Restore(); }

ConsoleSetup Terminal::Setup() const { return impl_->setup; }

Display* Terminal::ScreenDisplay() {
  if (!impl_->outputTerminal || impl_->plain) return nullptr;
  return &impl_->renderer;
}

ByteSink& Terminal::RedirectedOutput() {
  if (impl_->plain) return impl_->plainSink;
  return impl_->rawSink;
}

void Terminal::WriteReport(std::string_view bytes) {
  Impl& t = *impl_;
  std::string out;
  if (t.outputTerminal && !t.plain) out = t.renderer.HandOver();
  out += bytes;
  PipeSignalHold hold(IsPipeOrSocket(t.outputFd));
  WriteWhole(t.outputFd, out, kTerminalWrites);
}

void Terminal::WaitForKey() {
  Impl& t = *impl_;
  if (!t.inputTerminal || InBackground(t.inputFd)) return;
  timespec pause{0, kKeyPauseNanoseconds};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  if (!t.modes.EnterRawMode(RawMode::kKey)) return;
  for (;;) {
    pollfd p{t.inputFd, POLLIN, 0};
    const int ready = poll(&p, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) break;  // hung up or failed
    char key[64];
    const ssize_t n = read(t.inputFd, key, sizeof key);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;  // a key, the end of input or an error
  }
  // The rest of a key's sequence is not left for the shell.
  tcflush(t.inputFd, TCIFLUSH);
  t.modes.LeaveRawMode();
}

void Terminal::Restore() {
  Impl& t = *impl_;
  if (t.renderer.Started()) {
    t.signals.MarkScreenChanged(false);
    const std::string& bytes = t.renderer.RestoreBytes();
    WriteWhole(t.outputFd, bytes, kTerminalWrites);
    t.renderer.PutBack();
  }
  if (t.lateAnswer) {
    tcflush(t.inputFd, TCIFLUSH);
    t.lateAnswer = false;
  }
  t.modes.LeaveRawMode();
  t.signals.Remove();
}

}  // namespace dictumix
