#include "runtime/terminal.h"

#include <fcntl.h>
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
#include "runtime/posix_error.h"
#include "runtime/run_time_error.h"
#include "runtime/screen_renderer.h"
#include "runtime/signal_hold.h"
#include "runtime/system_calls.h"
#include "runtime/terminal_modes.h"
#include "runtime/terminal_signals.h"

namespace dictumix {

namespace {

constexpr FailureLocation kDisplayWriteLocation{segment::kConsole, 0x0020};
constexpr FailureLocation kOutputWriteLocation{segment::kConsole, 0x0030};

constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 25;
// How long the start waits for the answer to the cursor-position query
// before it draws from the bottom row, and how long after the query the end
// still waits for a late answer, so that it does not reach the shell.
constexpr int kAnswerMilliseconds = 1000;
constexpr int kLateAnswerMilliseconds = 2000;
// The most typed-ahead bytes kept for the shell; a terminal's input holds
// far fewer.
constexpr std::size_t kMostTypedAhead = 64 * 1024;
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

long long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A cursor-position report ESC [ row ; column R found in the input.
struct CursorReport {
  int row = 0;
  int column = 0;
  std::size_t start = 0;   // where it starts in the bytes searched
  std::size_t length = 0;  // how many bytes it takes
};

// The first cursor-position report in `bytes`, if there is a whole one.
// Typed keys around it (arrows and the like too) are not taken for it.
std::optional<CursorReport> FindCursorReport(std::string_view bytes) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (std::size_t i = start + 2; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        numbers[which] = std::min(numbers[which] * 10 + (c - '0'), 9999);
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else if (c == 'R' && which == 1 && digits) {
        return CursorReport{numbers[0], numbers[1], start, i + 1 - start};
      } else {
        break;
      }
    }
  }
  return std::nullopt;
}

// Writes the console's bytes to a descriptor; a refused write is the
// failure of the console operation.
class DescriptorSink : public ByteSink {
 public:
  DescriptorSink(int fd, bool translate) : fd_(fd), translate_(translate) {
    // One look at the descriptor tells both.
    struct stat status {};
    if (fstat(fd, &status) == 0) {
      pipe_ = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
      device_ = S_ISCHR(status.st_mode);
    }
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
    const SignalHold hold = SignalHold::Pipe(pipe_);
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
// failure of the console operation. A stop waits until the bytes of an
// operation are all written, so that it never splits a sequence; after a
// stop the terminal first gets the drawing's modes back.
class ScreenSink : public ByteSink {
 public:
  ScreenSink(int fd, TerminalSignals& signals) : fd_(fd), signals_(signals) {}

  // The renderer whose bytes this sink takes, for its resumption bytes.
  void Serve(const ScreenRenderer& renderer) { renderer_ = &renderer; }

  void Write(std::string_view bytes) override {
    const SignalHold hold = SignalHold::Stop();
    signals_.MarkScreenChanged(true);
    WriteResult written;
    if (signals_.Resumed() && renderer_ != nullptr) {
      const std::string resumed = renderer_->ResumeBytes() + std::string(bytes);
      written = WriteWhole(fd_, resumed, kTerminalWrites);
    } else {
      written = WriteWhole(fd_, bytes, kTerminalWrites);
    }
    if (!written.complete) {
      RaiseSystemFailure(written.error, FileAction::kWriteDevice, kDisplayWriteLocation, &StandardOutput());
    }
  }

 private:
  int fd_;
  TerminalSignals& signals_;
  const ScreenRenderer* renderer_ = nullptr;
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

// The descriptor on which the terminal's keys are read: the standard input
// when it is a terminal; otherwise, when the standard output is one, the
// output itself if it is open for reading too, or that terminal opened by
// its name (`owned` then set); -1 when there is none.
int TerminalInput(int inputFd, int outputFd, bool inputTerminal, bool outputTerminal, bool& owned) {
  owned = false;
  if (inputTerminal) return inputFd;
  if (!outputTerminal) return -1;
  const int flags = fcntl(outputFd, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) == O_RDWR) return outputFd;
  const char* name = ttyname(outputFd);
  if (name == nullptr) return -1;
  const int fd = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (!SameDevice(fd, outputFd)) {
    close(fd);
    return -1;
  }
  owned = true;
  return fd;
}

}  // namespace

struct Terminal::Impl {
  Impl(int in, int out);
  ~Impl();

  // Where the terminal's cursor stands, asked of the terminal: at most once,
  // by the renderer, before the first write that depends on it.
  std::optional<CursorPlace> LocateStart();
  // Asks the terminal where its cursor stands; the keys typed before the
  // answer go back to the terminal's input.
  std::optional<std::pair<int, int>> QueryCursor();
  // Reads the terminal's input into `typed` until it holds a cursor report
  // or the clock passes `deadline` (milliseconds).
  std::optional<CursorReport> ReadAnswer(long long deadline);
  // Takes the bytes that are readable at once into `typed`.
  void DrainInput();
  // A late answer: waits for it up to its bound, then gives the keys typed
  // meanwhile back.
  void SettleLateAnswer();

  int inputFd;
  int outputFd;
  bool outputTerminal;  // the standard output is a terminal
  bool inputTerminal;   // the standard input is a terminal
  bool plain;           // TERM=dumb: plain lines only
  bool colour;          // NO_COLOR unset or empty
  ConsoleSetup setup;
  bool ownKeys = false;  // keysFd was opened here
  int keysFd;            // where the terminal's keys are read, or -1

  bool lateAnswer = false;      // no answer came in time: echo stays off until it comes
  long long queryTime = 0;      // when the query went out (milliseconds)
  std::string typed;            // keys read while waiting for the answer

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
      keysFd(TerminalInput(in, out, inputTerminal, outputTerminal && !plain, ownKeys)),
      modes(keysFd),
      screenSink(out, signals),
      renderer(setup.Width, setup.Height, colour, screenSink),
      rawSink(out, false),
      plainSink(out, true) {
  screenSink.Serve(renderer);
  // One signal policy for every run, whatever its outputs.
  signals.Install(outputFd, renderer.RestoreBytes(), modes);
  if (!outputTerminal || plain) return;
  // The cursor's start is asked of the terminal only when a write depends
  // on it (LocateStart); the setup's cursor, row 1 and column 1, stands for
  // a run whose first operation clears the screen.
  renderer.LocateCursorWith([this] { return LocateStart(); });
}

Terminal::Impl::~Impl() {
  if (ownKeys) close(keysFd);
}

std::optional<CursorPlace> Terminal::Impl::LocateStart() {
  if (std::optional<std::pair<int, int>> at = QueryCursor()) {
    return CursorPlace{std::clamp(at->first, 1, setup.Height), std::clamp(at->second, 1, setup.Width)};
  }
  // No answer: the cursor stands on the line after the command, taken as
  // the bottom row.
  return CursorPlace{setup.Height, 1};
}

std::optional<CursorReport> Terminal::Impl::ReadAnswer(long long deadline) {
  for (;;) {
    if (std::optional<CursorReport> report = FindCursorReport(typed)) return report;
    const long long left = deadline - MillisecondsNow();
    if (left <= 0) return std::nullopt;
    pollfd p{keysFd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) return std::nullopt;
    char bytes[256];
    const ssize_t n = read(keysFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return std::nullopt;
    if (typed.size() < kMostTypedAhead) typed.append(bytes, static_cast<std::size_t>(n));
  }
}

void Terminal::Impl::DrainInput() {
  for (;;) {
    pollfd p{keysFd, POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & POLLIN) == 0) return;
    char bytes[256];
    const ssize_t n = read(keysFd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (typed.size() < kMostTypedAhead) typed.append(bytes, static_cast<std::size_t>(n));
  }
}

std::optional<std::pair<int, int>> Terminal::Impl::QueryCursor() {
  // Only where the keys typed before the answer can be given back: else the
  // cursor is taken to stand on the bottom row, and every key stays where it is.
  if (keysFd < 0 || InBackground(keysFd) || !modes.CanHandBack()) return std::nullopt;
  const SignalHold hold = SignalHold::Stop();
  if (!modes.EnterRawMode(RawMode::kAnswer)) return std::nullopt;
  static constexpr char kQuery[] = "\x1b[6n";
  if (!WriteWhole(outputFd, std::string_view(kQuery, sizeof kQuery - 1), kTerminalWrites).complete) {
    modes.LeaveRawMode();
    return std::nullopt;
  }
  queryTime = MillisecondsNow();
  std::optional<CursorReport> report = ReadAnswer(queryTime + kAnswerMilliseconds);
  if (!report) {
    // The answer may still come: without echo it cannot show on the screen,
    // and the end takes it before the shell would read it.
    lateAnswer = true;
    return std::nullopt;
  }
  DrainInput();
  typed.erase(report->start, report->length);
  modes.LeaveRawMode();
  modes.HandBack(typed);
  typed.clear();
  return std::make_pair(report->row, report->column);
}

void Terminal::Impl::SettleLateAnswer() {
  if (!lateAnswer) return;
  lateAnswer = false;
  const SignalHold hold = SignalHold::Stop();
  // The key wait may have left the query's mode: take it up again to read.
  if (!modes.InRawMode() && !modes.EnterRawMode(RawMode::kAnswer)) return;
  if (std::optional<CursorReport> report = ReadAnswer(queryTime + kLateAnswerMilliseconds)) {
    DrainInput();
    typed.erase(report->start, report->length);
  } else {
    DrainInput();
  }
  modes.LeaveRawMode();
  modes.HandBack(typed);
  typed.clear();
}

Terminal::Terminal(int inputFd, int outputFd) : impl_(std::make_unique<Impl>(inputFd, outputFd)) {}

Terminal::~Terminal() {
  Restore();
  impl_->signals.Remove();
}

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
  const SignalHold stopHold = SignalHold::Stop();
  const SignalHold hold = SignalHold::Pipe(IsPipeOrSocket(t.outputFd));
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
    const SignalHold stopHold = SignalHold::Stop();
    t.signals.MarkScreenChanged(false);
    const std::string& bytes = t.renderer.RestoreBytes();
    WriteWhole(t.outputFd, bytes, kTerminalWrites);
    t.renderer.PutBack();
  }
  t.SettleLateAnswer();
  t.modes.LeaveRawMode();
}

}  // namespace dictumix
