#include "runtime/terminal/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/base/system_calls.h"

namespace dictumix {

namespace {

// What the handler needs to put the terminal back. Filled in before the
// handlers are installed; afterwards changed only by plain stores of flags.
struct SignalRestore {
  volatile sig_atomic_t armed = 0;   // a TerminalSignals is installed
  int outputFd = -1;                 // where the restore bytes go
  char bytes[64] = {};               // the restore bytes
  std::size_t size = 0;              // how many of them there are
  volatile sig_atomic_t screenChanged = 0;  // the restore bytes are due
  TerminalModes* modes = nullptr;    // whose raw mode to leave
  volatile sig_atomic_t resumed = 0; // how often the process went on after a stop with the screen changed
  struct sigaction stopAction {};    // the SIGTSTP handler, put back after each stop
};

SignalRestore gRestore;

// Async-signal-safe.
void WriteRestoreBytes() {
  WriteWhole(gRestore.outputFd, std::string_view(gRestore.bytes, gRestore.size), kTerminalWrites);
}

// Async-signal-safe.
void ActByDefault(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
}

extern "C" void PutTerminalBackAndDie(int signal) {
  const int savedErrno = errno;
  if (gRestore.screenChanged != 0) WriteRestoreBytes();
  if (gRestore.modes != nullptr) gRestore.modes->LeaveRawMode();
  ActByDefault(signal);
  // Still blocked while the handler runs: delivered, by default, on return.
  raise(signal);
  errno = savedErrno;
}

extern "C" void PutTerminalBackAndStop(int) {
  const int savedErrno = errno;
  const bool changed = gRestore.screenChanged != 0;
  if (changed) WriteRestoreBytes();
  if (gRestore.modes != nullptr) gRestore.modes->SuspendForStop();
  ActByDefault(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // Blocked while the handler runs: let it through, and the process stops.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &gRestore.stopAction, nullptr);
  if (gRestore.modes != nullptr) gRestore.modes->ResumeAfterStop();
  if (changed) gRestore.resumed = gRestore.resumed + 1;
  errno = savedErrno;
}

// True when installed, the action before in `old`.
bool InstallUnlessIgnored(int signal, const struct sigaction& action, struct sigaction& old) {
  sigaction(signal, nullptr, &old);
  return old.sa_handler != SIG_IGN && sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

TerminalSignals::~TerminalSignals() { Remove(); }

void TerminalSignals::Install(int outputFd, std::string_view restoreBytes, TerminalModes& modes) {
  if (gRestore.armed != 0) return;
  gRestore.outputFd = outputFd;
  gRestore.size = std::min(restoreBytes.size(), sizeof gRestore.bytes);
  std::memcpy(gRestore.bytes, restoreBytes.data(), gRestore.size);
  gRestore.screenChanged = 0;
  gRestore.modes = &modes;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInterrupt_);
  sigaction(SIGQUIT, &ignore, &oldQuit_);

  struct sigaction end {};
  end.sa_handler = PutTerminalBackAndDie;
  sigemptyset(&end.sa_mask);
  sigaddset(&end.sa_mask, SIGTERM);
  sigaddset(&end.sa_mask, SIGHUP);
  terminateInstalled_ = InstallUnlessIgnored(SIGTERM, end, oldTerminate_);
  hangUpInstalled_ = InstallUnlessIgnored(SIGHUP, end, oldHangUp_);

  struct sigaction stop {};
  stop.sa_handler = PutTerminalBackAndStop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  gRestore.stopAction = stop;
  resumedSeen_ = gRestore.resumed;
  stopInstalled_ = InstallUnlessIgnored(SIGTSTP, stop, oldStop_);
  installed_ = true;
  gRestore.armed = 1;
}

void TerminalSignals::Remove() {
  if (!installed_) return;
  if (terminateInstalled_) sigaction(SIGTERM, &oldTerminate_, nullptr);
  if (hangUpInstalled_) sigaction(SIGHUP, &oldHangUp_, nullptr);
  if (stopInstalled_) sigaction(SIGTSTP, &oldStop_, nullptr);
  sigaction(SIGINT, &oldInterrupt_, nullptr);
  sigaction(SIGQUIT, &oldQuit_, nullptr);
  installed_ = terminateInstalled_ = hangUpInstalled_ = stopInstalled_ = false;
  gRestore.screenChanged = 0;
  gRestore.modes = nullptr;
  gRestore.armed = 0;
}

void TerminalSignals::MarkScreenChanged(bool changed) {
  if (installed_) gRestore.screenChanged = changed ? 1 : 0;
}

bool TerminalSignals::Resumed() {
  if (!installed_) return false;
  const long now = gRestore.resumed;
  if (now == resumedSeen_) return false;
  resumedSeen_ = now;
  return true;
}

}  // namespace dictumix
