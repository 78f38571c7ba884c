#include "runtime/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/system_calls.h"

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
};

SignalRestore gRestore;

extern "C" void PutTerminalBackAndDie(int signal) {
  const int savedErrno = errno;
  if (gRestore.screenChanged != 0) {
    WriteWhole(gRestore.outputFd, std::string_view(gRestore.bytes, gRestore.size), kTerminalWrites);
  }
  if (gRestore.modes != nullptr) gRestore.modes->LeaveRawMode();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  // Still blocked while the handler runs: delivered, by default, on return.
  raise(signal);
  errno = savedErrno;
}

// Installs `action` for `signal` unless the signal is ignored; true when
// installed, with the action before in `old`.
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
  installed_ = true;
  gRestore.armed = 1;
}

void TerminalSignals::Remove() {
  if (!installed_) return;
  if (terminateInstalled_) sigaction(SIGTERM, &oldTerminate_, nullptr);
  if (hangUpInstalled_) sigaction(SIGHUP, &oldHangUp_, nullptr);
  sigaction(SIGINT, &oldInterrupt_, nullptr);
  sigaction(SIGQUIT, &oldQuit_, nullptr);
  installed_ = terminateInstalled_ = hangUpInstalled_ = false;
  gRestore.screenChanged = 0;
  gRestore.modes = nullptr;
  gRestore.armed = 0;
}

void TerminalSignals::MarkScreenChanged(bool changed) {
  if (installed_) gRestore.screenChanged = changed ? 1 : 0;
}

}  // namespace dictumix
