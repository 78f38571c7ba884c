#include "runtime/terminal/terminal.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "runtime/base/clock.h"
#include "runtime/terminal/cursor_exchange.h"
#include "runtime/terminal/output_sinks.h"
#include "runtime/console/screen_renderer.h"
#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"
#include "runtime/terminal/terminal_capabilities.h"
#include "runtime/terminal/terminal_input.h"
#include "runtime/terminal/terminal_modes.h"
#include "runtime/terminal/terminal_signals.h"

namespace dictumix {

namespace {

constexpr long kKeyPauseNanoseconds = 150L * 1000 * 1000;

}  // namespace

struct Terminal::Impl {
  Impl(int in, int out);
  ~Impl();

  // Asked at most once, by the renderer, before the first write that needs it.
  std::optional<CursorPlace> LocateStart();

  int inputFd;
  int outputFd;
  const TerminalCapabilities found;
  bool ownKeys = false;  // keysFd was opened here
  int keysFd;            // where the terminal's keys are read, or -1

  TerminalModes modes;
  CursorExchange cursor;  // the cursor-position query, asked at most once
  TerminalSignals signals;
  ScreenSink screenSink;
  ScreenRenderer renderer;
  DescriptorSink rawSink;
  DescriptorSink plainSink;
  DescriptorSink& redirectedOutput;  // the raw or the plain sink, as the console uses it
};

Terminal::Impl::Impl(int in, int out)
    : inputFd(in),
      outputFd(out),
      found(DetectCapabilities(in, out)),
      keysFd(TerminalInput(in, out, found.inputTerminal, found.outputTerminal && !found.plain, ownKeys)),
      modes(keysFd),
      cursor(keysFd, out, modes),
      screenSink(out, signals),
      renderer(found.setup.Width, found.setup.Height, found.colour, screenSink),
      rawSink(out, false),
      plainSink(out, true),
      redirectedOutput(found.plain ? plainSink : rawSink) {
  screenSink.Serve(renderer);
  // One signal policy for every run, whatever its outputs.
  signals.Install(outputFd, renderer.RestoreBytes(), modes);
  if (!found.outputTerminal || found.plain) return;
  // The cursor's start is asked of the terminal only when a write depends
  // on it (LocateStart); the setup's cursor, row 1 and column 1, stands for
  // a run whose first operation clears the screen.
  renderer.LocateCursorWith([this] { return LocateStart(); });
}

Terminal::Impl::~Impl() {
  if (ownKeys) close(keysFd);
}

std::optional<CursorPlace> Terminal::Impl::LocateStart() {
  const ConsoleSetup& setup = found.setup;
  if (std::optional<std::pair<int, int>> at = cursor.Ask()) {
    return CursorPlace{std::clamp(at->first, 1, setup.Height), std::clamp(at->second, 1, setup.Width)};
  }
  // No answer: the cursor stands on the line after the command, taken as
  // the bottom row.
  return CursorPlace{setup.Height, 1};
}

Terminal::Terminal(int inputFd, int outputFd) : impl_(std::make_unique<Impl>(inputFd, outputFd)) {}

Terminal::~Terminal() {
  Restore();
  impl_->signals.Remove();
}

ConsoleSetup Terminal::Setup() const { return impl_->found.setup; }

Display* Terminal::ScreenDisplay() {
  if (!impl_->found.outputTerminal || impl_->found.plain) return nullptr;
  return &impl_->renderer;
}

ByteSink& Terminal::RedirectedOutput() { return impl_->redirectedOutput; }

const RunTimeError* Terminal::OutputFailure() const {
  if (const RunTimeError* failure = impl_->screenSink.Failure()) return failure;
  return impl_->redirectedOutput.Failure();
}

void Terminal::WriteReport(std::string_view bytes) {
  Impl& t = *impl_;
  std::string out;
  if (t.found.outputTerminal && !t.found.plain) out = t.renderer.HandOver();
  out += bytes;
  const SignalHold stopHold = SignalHold::Stop();
  const SignalHold hold = SignalHold::Pipe(IsPipeOrSocket(t.outputFd));
  WriteWhole(t.outputFd, out, kTerminalWrites);
}

void Terminal::WaitForKey() {
  Impl& t = *impl_;
  if (!t.found.inputTerminal || InBackground(t.inputFd)) return;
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
  t.cursor.Settle();
  t.modes.LeaveRawMode();
}

}  // namespace dictumix
