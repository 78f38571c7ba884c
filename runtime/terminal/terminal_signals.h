#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_SIGNALS_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_SIGNALS_H_

#include <signal.h>

#include <string_view>

#include "runtime/terminal/terminal_modes.h"

namespace dictumix {

// The signals of a run on a terminal: SIGINT and SIGQUIT ignored; SIGTERM,
// SIGHUP and SIGTSTP write the restore bytes (once the screen changed) and
// leave raw mode before their default action; after SIGCONT raw mode is
// taken up again (Resumed). One ignored at Install (nohup) stays ignored.
// One installation at a time: the handler's state is this file's global.
class TerminalSignals {
 public:
  TerminalSignals() = default;
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // `restoreBytes` at most 64 bytes; `modes` must outlive the installation.
  // Nothing when one is installed already.
  void Install(int outputFd, std::string_view restoreBytes, TerminalModes& modes);
  // Safe to call twice.
  void Remove();
  // Whether the screen needs the restore bytes at an ending or stopping signal.
  void MarkScreenChanged(bool changed);
  // Stopped and went on, the screen changed, since the last call.
  bool Resumed();

 private:
  bool installed_ = false;
  bool terminateInstalled_ = false;
  bool hangUpInstalled_ = false;
  bool stopInstalled_ = false;
  long resumedSeen_ = 0;
  struct sigaction oldInterrupt_ {}, oldQuit_ {}, oldTerminate_ {}, oldHangUp_ {}, oldStop_ {};
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_SIGNALS_H_
