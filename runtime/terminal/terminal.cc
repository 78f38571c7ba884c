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
#include "runtime/terminal/cursor_query.h"
#include "runtime/terminal/descriptor_probes.h"
#include "runtime/terminal/output_sinks.h"
#include "runtime/console/screen_renderer.h"
#include "runtime/base/signal_hold.h"
#include "runtime/base/system_calls.h"
#include "runtime/terminal/terminal_capabilities.h"
#include "runtime/terminal/terminal_modes.h"
#include "runtime/terminal/terminal_signals.h"

namespace dictumix {

namespace {

constexpr long kKeyPauseNanoseconds = 150L * 1000 * 1000;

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
  // Reads the terminal's input into the query while it waits; once it is
  // settled, takes what is readable at once too.
  void AwaitAnswer();
  // A late answer: waits for it up to its bound, then gives the keys typed
  // meanwhile back.
  void SettleLateAnswer();
  // Gives the query's keys back to the terminal's input, out of raw mode.
  void HandBackKeys();

  int inputFd;
  int outputFd;
  const TerminalCapabilities found;
  bool ownKeys = false;  // keysFd was opened here
  int keysFd;            // where the terminal's keys are read, or -1
  CursorQuery query;     // the cursor-position query, asked at most once

  TerminalModes modes;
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
  if (std::optional<std::pair<int, int>> at = QueryCursor()) {
    return CursorPlace{std::clamp(at->first, 1, setup.Height), std::clamp(at->second, 1, setup.Width)};
  }
  // No answer: the cursor stands on the line after the command, taken as
  // the bottom row.
  return CursorPlace{setup.Height, 1};
}

void Terminal::Impl::AwaitAnswer() {
  char bytes[256];
  for (;;) {
    const long long now = MillisecondsNow();
    query.Tick(now);
    const long long left = query.WaitLeft(now);
    if (left <= 0) break;
    pollfd p{keysFd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the clock tells
    if (ready < 0 || (p.revents & POLLIN) == 0) {
      query.InputEnded();  // hung up or failing
      break;
    }
    const ssize_t n = read(keysFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      query.InputEnded();
      break;
    }
    query.Received(std::string_view(bytes, static_cast<std::size_t>(n)));
  }
  if (query.CurrentStage() != CursorQuery::Stage::kSettled) return;
  for (;;) {
    pollfd p{keysFd, POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & POLLIN) == 0) return;
    const ssize_t n = read(keysFd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    query.Received(std::string_view(bytes, static_cast<std::size_t>(n)));
  }
}

void Terminal::Impl::HandBackKeys() {
  modes.LeaveRawMode();
  modes.HandBack(query.TakeKeys());
}

std::optional<std::pair<int, int>> Terminal::Impl::QueryCursor() {
  // Only where the keys typed before the answer can be given back: else the
  // cursor is taken to stand on the bottom row, and every key stays where it is.
  if (keysFd < 0 || InBackground(keysFd) || !modes.CanHandBack()) return std::nullopt;
  const SignalHold hold = SignalHold::Stop();
  if (!modes.EnterRawMode(RawMode::kAnswer)) return std::nullopt;
  if (!WriteWhole(outputFd, kCursorQueryBytes, kTerminalWrites).complete) {
    modes.LeaveRawMode();
    return std::nullopt;
  }
  query.Sent(MillisecondsNow());
  AwaitAnswer();
  // Late, the answer may still come: without echo it cannot show on the
  // screen, and the end takes it before the shell would read it.
  if (query.CurrentStage() == CursorQuery::Stage::kLate) return std::nullopt;
  const std::optional<std::pair<int, int>> answer = query.Answer();
  HandBackKeys();
  return answer;
}

void Terminal::Impl::SettleLateAnswer() {
  if (query.CurrentStage() != CursorQuery::Stage::kLate) return;
  const SignalHold hold = SignalHold::Stop();
  query.Ending(MillisecondsNow());
  // The key wait may have left the query's mode: take it up again to read.
  if (!modes.InRawMode() && !modes.EnterRawMode(RawMode::kAnswer)) {
    query.TakeKeys();
    return;
  }
  AwaitAnswer();
  HandBackKeys();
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
  t.SettleLateAnswer();
  t.modes.LeaveRawMode();
}

}  // namespace dictumix
