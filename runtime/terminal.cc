#include "runtime/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

namespace dictumix {

namespace {

constexpr FailureLocation kDisplayWriteLocation{segment::kConsole, 0x0020};
constexpr FailureLocation kOutputWriteLocation{segment::kConsole, 0x0030};

constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 25;
constexpr int kCursorQueryMilliseconds = 200;
constexpr long kKeyPauseNanoseconds = 150L * 1000 * 1000;

// The attribute the terminal shows in its own colours: light grey on black.
constexpr std::uint8_t kPlainAttribute = 7;

// The ANSI colour of each PC colour 0 to 7.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kClearAll[] = "\x1b[2J";
constexpr char kEraseLine[] = "\x1b[2K";
constexpr char kResetColours[] = "\x1b[0m";
// Resets the scroll region without moving the cursor, then shows the mark.
constexpr char kResetRegionShowCursor[] = "\x1b" "7" "\x1b[r" "\x1b" "8" "\x1b[?25h";

// Writes all of `bytes` to `fd`, through interruptions, partial writes and a
// descriptor left non-blocking. Returns 0, or the error that stopped it
// (kShortWrite for a write that took nothing without naming one). Uses only
// async-signal-safe calls, so the signal handler can use it too.
int WriteAll(int fd, const char* bytes, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
    } else if (n == 0) {
      return kShortWrite;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// The SGR sequence that shows `attribute`: light grey on black in the
// terminal's own colours, anything else as ANSI colours, bright
// foregrounds as 90 to 97, blinking as 5.
std::string SgrFor(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0";
  if (foreground != 7 || background != 0) {
    sgr += ';';
    sgr += std::to_string((foreground < 8 ? 30 : 90) + kAnsiOfPc[foreground & 7]);
    sgr += ';';
    sgr += std::to_string(40 + kAnsiOfPc[background]);
  }
  if ((attribute & 0x80) != 0) sgr += ";5";
  sgr += 'm';
  return sgr;
}

// A blank in `attribute` looks like the terminal's own blank.
bool LooksPlain(std::uint8_t attribute) { return (attribute & 0x7F) == kPlainAttribute; }

// What the signal handler needs to put the terminal back, set up before the
// handlers are installed and changed only with plain stores of flags.
struct SignalRestore {
  volatile sig_atomic_t armed = 0;          // a Terminal has installed the handlers
  int outputFd = -1;                        // where the restore bytes go
  int inputFd = -1;                         // whose modes to restore
  char bytes[64] = {};                      // the restore bytes
  volatile sig_atomic_t length = 0;         // how many to send; 0 while nothing to undo
  termios modes{};                          // the input terminal's modes at start
  volatile sig_atomic_t modesChanged = 0;   // the input terminal is in raw mode
};

SignalRestore gRestore;

extern "C" void PutTerminalBackAndDie(int signal) {
  const int savedErrno = errno;
  if (gRestore.length > 0) {
    WriteAll(gRestore.outputFd, gRestore.bytes, static_cast<std::size_t>(gRestore.length));
  }
  if (gRestore.modesChanged != 0) tcsetattr(gRestore.inputFd, TCSANOW, &gRestore.modes);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  // Still blocked while the handler runs: delivered, by default, on return.
  raise(signal);
  errno = savedErrno;
}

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
    const int error = WriteAll(fd_, out.data(), out.size());
    if (error != 0) {
      RaiseSystemFailure(error, device_ ? FileAction::kWriteDevice : FileAction::kWriteFile,
                         kOutputWriteLocation);
    }
  }

 private:
  int fd_;
  bool translate_;  // a plain terminal: code page 437 shown as UTF-8
  bool pipe_ = false;
  bool device_ = false;
  std::string glyphs_;
};

}  // namespace

// The terminal's state and the renderer of the console model.
struct Terminal::Impl : public Display {
  Impl(int in, int out);

  // Display: each call adds to `buffer`; Flush sends it in one write.
  void PutCell(int row, int column, Cell cell) override;
  void ScrollTextArea(std::uint8_t attribute) override;
  void ClearAll(std::uint8_t attribute) override;
  void Bell() override;
  void Flush(int cursorRow, int cursorColumn) override;

  // The first change of the screen: hides the cursor mark, sets the region.
  void Begin();
  // Places the terminal's cursor at row, column unless it stands there.
  void MoveTo(int row, int column);
  // Sends the SGR of `attribute` unless the terminal shows it already.
  void Colours(std::uint8_t attribute);
  // Writes a row of blanks in the current colours.
  void BlankRow(int row);
  // Asks the terminal where its cursor stands.
  std::optional<std::pair<int, int>> QueryCursor();
  // Puts the input terminal in non-canonical mode without echo; with
  // `keysAsBytes` the interrupt and flow-control keys are plain keys too.
  bool EnterRawMode(cc_t minimum, bool keysAsBytes);
  // Gives the input terminal back its modes of the start.
  void LeaveRawMode();
  void InstallSignals();
  void RemoveSignals();

  int inputFd;
  int outputFd;
  bool outputTerminal = false;  // the standard output is a terminal
  bool inputTerminal = false;   // the standard input is a terminal
  bool plain = false;           // TERM=dumb: plain lines only
  bool colour = true;           // NO_COLOR unset or empty
  ConsoleSetup setup;
  bool haveModes = false;       // `modes` holds the input terminal's start modes
  termios modes{};
  bool inRawMode = false;
  bool lateAnswer = false;      // no answer came in time: echo stays off to the end

  bool signalsInstalled = false;
  struct sigaction oldInterrupt {}, oldQuit {}, oldTerminate {}, oldHangUp {};
  bool terminateInstalled = false;
  bool hangUpInstalled = false;

  // The renderer.
  bool started = false;      // the cursor mark is hidden and the region set
  std::string buffer;        // the bytes of the operation under way
  int row = 0;               // the terminal's cursor, 0 when not known
  int column = 0;
  bool pendingWrap = false;  // the last column was just written
  int shownAttribute = -1;   // the colours in force, -1 when not known
  std::string restoreBytes;  // what Restore sends after Begin

  DescriptorSink rawSink;
  DescriptorSink plainSink;
};

Terminal::Impl::Impl(int in, int out)
    : inputFd(in), outputFd(out), rawSink(out, false), plainSink(out, true) {
  outputTerminal = isatty(out) == 1;
  inputTerminal = isatty(in) == 1;
  const char* term = std::getenv("TERM");
  plain = outputTerminal && term != nullptr && std::strcmp(term, "dumb") == 0;
  const char* noColour = std::getenv("NO_COLOR");
  colour = noColour == nullptr || noColour[0] == '\0';
  if (inputTerminal) haveModes = tcgetattr(in, &modes) == 0;

  setup.OutputRedirected = !outputTerminal;
  setup.InputRedirected = !inputTerminal;
  setup.PlainOutput = plain;
  setup.Width = kDefaultWidth;
  setup.Height = kDefaultHeight;
  setup.CursorRow = 1;
  setup.CursorColumn = 1;
  if (!outputTerminal) return;

  winsize size{};
  if (ioctl(out, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    setup.Width = std::min<int>(size.ws_col, 255);
    setup.Height = std::clamp<int>(size.ws_row, 2, 255);
  }
  restoreBytes = (colour ? std::string(kResetColours) : std::string()) + kResetRegionShowCursor;
  InstallSignals();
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

void Terminal::Impl::InstallSignals() {
  if (gRestore.armed != 0) return;
  gRestore.outputFd = outputFd;
  gRestore.inputFd = inputFd;
  gRestore.modes = modes;
  gRestore.modesChanged = 0;
  gRestore.length = 0;
  const std::size_t n = std::min(restoreBytes.size(), sizeof gRestore.bytes);
  std::memcpy(gRestore.bytes, restoreBytes.data(), n);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  struct sigaction end {};
  end.sa_handler = PutTerminalBackAndDie;
  sigemptyset(&end.sa_mask);
  sigaddset(&end.sa_mask, SIGTERM);
  sigaddset(&end.sa_mask, SIGHUP);
  // A signal ignored by whoever started the program (nohup) stays ignored.
  sigaction(SIGTERM, nullptr, &oldTerminate);
  if (oldTerminate.sa_handler != SIG_IGN) terminateInstalled = sigaction(SIGTERM, &end, nullptr) == 0;
  sigaction(SIGHUP, nullptr, &oldHangUp);
  if (oldHangUp.sa_handler != SIG_IGN) hangUpInstalled = sigaction(SIGHUP, &end, nullptr) == 0;
  signalsInstalled = true;
  gRestore.armed = 1;
}

void Terminal::Impl::RemoveSignals() {
  if (!signalsInstalled) return;
  if (terminateInstalled) sigaction(SIGTERM, &oldTerminate, nullptr);
  if (hangUpInstalled) sigaction(SIGHUP, &oldHangUp, nullptr);
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  signalsInstalled = terminateInstalled = hangUpInstalled = false;
  gRestore.length = 0;
  gRestore.modesChanged = 0;
  gRestore.armed = 0;
}

bool Terminal::Impl::EnterRawMode(cc_t minimum, bool keysAsBytes) {
  if (!haveModes) return false;
  termios raw = modes;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  if (keysAsBytes) {
    raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~IXON);
  }
  raw.c_cc[VMIN] = minimum;
  raw.c_cc[VTIME] = 0;
  if (signalsInstalled) gRestore.modesChanged = 1;
  if (tcsetattr(inputFd, TCSANOW, &raw) != 0) {
    LeaveRawMode();
    return false;
  }
  inRawMode = true;
  return true;
}

void Terminal::Impl::LeaveRawMode() {
  if (haveModes) tcsetattr(inputFd, TCSANOW, &modes);
  inRawMode = false;
  if (signalsInstalled) gRestore.modesChanged = 0;
}

std::optional<std::pair<int, int>> Terminal::Impl::QueryCursor() {
  if (!inputTerminal || !SameDevice(inputFd, outputFd) || InBackground(outputFd)) {
    return std::nullopt;
  }
  if (!EnterRawMode(0, false)) return std::nullopt;
  std::optional<std::pair<int, int>> at;
  static constexpr char kQuery[] = "\x1b[6n";
  if (WriteAll(outputFd, kQuery, sizeof kQuery - 1) == 0) {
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
    LeaveRawMode();
  } else {
    // The answer may still come: without echo it cannot show on the screen,
    // and Restore discards it before the shell would read it.
    termios quiet = modes;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(inputFd, TCSANOW, &quiet);
    lateAnswer = true;
  }
  return at;
}

void Terminal::Impl::Begin() {
  if (started) return;
  started = true;
  buffer += kHideCursor;
  if (setup.Height - 1 >= 2) {
    buffer += "\x1b[1;" + std::to_string(setup.Height - 1) + "r";
  }
  // Setting the region homes the cursor.
  row = 0;
  column = 0;
  pendingWrap = false;
  if (signalsInstalled) {
    gRestore.length =
        static_cast<sig_atomic_t>(std::min(restoreBytes.size(), sizeof gRestore.bytes));
  }
}

void Terminal::Impl::MoveTo(int toRow, int toColumn) {
  if (!pendingWrap && toRow == row && toColumn == column) return;
  buffer += "\x1b[" + std::to_string(toRow) + ';' + std::to_string(toColumn) + 'H';
  row = toRow;
  column = toColumn;
  pendingWrap = false;
}

void Terminal::Impl::Colours(std::uint8_t attribute) {
  if (!colour || shownAttribute == attribute) return;
  buffer += SgrFor(attribute);
  shownAttribute = attribute;
}

void Terminal::Impl::BlankRow(int blankRow) {
  MoveTo(blankRow, 1);
  buffer.append(static_cast<std::size_t>(setup.Width), ' ');
  column = setup.Width;
  pendingWrap = true;
}

void Terminal::Impl::PutCell(int cellRow, int cellColumn, Cell cell) {
  Begin();
  MoveTo(cellRow, cellColumn);
  Colours(cell.attribute);
  buffer += Cp437Glyph(cell.byte);
  if (cellColumn >= setup.Width) {
    // The terminal holds its cursor on the last column until the next
    // character; the next cell is always placed anew.
    pendingWrap = true;
  } else {
    column = cellColumn + 1;
  }
}

void Terminal::Impl::ScrollTextArea(std::uint8_t attribute) {
  Begin();
  Colours(attribute);
  const int lastTextRow = setup.Height - 1;
  if (lastTextRow >= 2) {
    // A line feed on the region's last row scrolls the region alone.
    MoveTo(lastTextRow, 1);
    buffer += '\n';
  } else {
    MoveTo(1, 1);
    buffer += kEraseLine;
  }
  row = 0;
  column = 0;
  pendingWrap = false;
  if (colour && !LooksPlain(attribute)) BlankRow(lastTextRow);
}

void Terminal::Impl::ClearAll(std::uint8_t attribute) {
  Begin();
  Colours(attribute);
  buffer += kClearAll;
  row = 0;
  column = 0;
  pendingWrap = false;
  // Erasing fills with the current background only on terminals that do so;
  // blanks in the colours fill it on every terminal.
  if (colour && !LooksPlain(attribute)) {
    for (int r = 1; r <= setup.Height; ++r) BlankRow(r);
  }
}

void Terminal::Impl::Bell() {
  Begin();
  buffer += '\a';
}

void Terminal::Impl::Flush(int cursorRow, int cursorColumn) {
  Begin();
  const bool rowFullHere = cursorColumn > setup.Width && pendingWrap && row == cursorRow;
  if (!rowFullHere) MoveTo(cursorRow, std::min(cursorColumn, setup.Width));
  std::string bytes;
  bytes.swap(buffer);
  const int error = WriteAll(outputFd, bytes.data(), bytes.size());
  if (error != 0) RaiseSystemFailure(error, FileAction::kWriteDevice, kDisplayWriteLocation);
}

Terminal::Terminal(int inputFd, int outputFd) : impl_(std::make_unique<Impl>(inputFd, outputFd)) {}

Terminal::~Terminal() { Restore(); }

ConsoleSetup Terminal::Setup() const { return impl_->setup; }

Display* Terminal::ScreenDisplay() {
  if (!impl_->outputTerminal || impl_->plain) return nullptr;
  return impl_.get();
}

ByteSink& Terminal::RedirectedOutput() {
  if (impl_->plain) return impl_->plainSink;
  return impl_->rawSink;
}

void Terminal::WriteReport(std::string_view bytes) {
  Impl& t = *impl_;
  std::string out;
  if (t.outputTerminal && !t.plain && t.colour && t.shownAttribute != kPlainAttribute) {
    out += kResetColours;
    t.shownAttribute = kPlainAttribute;
  }
  out += bytes;
  // The report goes where the cursor stands; the renderer places it anew.
  t.row = 0;
  t.column = 0;
  t.pendingWrap = false;
  PipeSignalHold hold(IsPipeOrSocket(t.outputFd));
  WriteAll(t.outputFd, out.data(), out.size());
}

void Terminal::WaitForKey() {
  Impl& t = *impl_;
  if (!t.inputTerminal || InBackground(t.inputFd)) return;
  timespec pause{0, kKeyPauseNanoseconds};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  if (!t.EnterRawMode(1, true)) return;
  tcflush(t.inputFd, TCIFLUSH);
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
  t.LeaveRawMode();
}

void Terminal::Restore() {
  Impl& t = *impl_;
  if (t.started) {
    t.started = false;
    if (t.signalsInstalled) gRestore.length = 0;
    WriteAll(t.outputFd, t.restoreBytes.data(), t.restoreBytes.size());
    t.shownAttribute = kPlainAttribute;
    t.row = 0;
    t.column = 0;
    t.pendingWrap = false;
    t.buffer.clear();
  }
  if (t.lateAnswer) {
    tcflush(t.inputFd, TCIFLUSH);
    t.lateAnswer = false;
  }
  if (t.inRawMode) t.LeaveRawMode();
  t.RemoveSignals();
}

}  // namespace dictumix
