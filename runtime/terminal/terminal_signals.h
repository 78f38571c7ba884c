#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_SIGNALS_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_SIGNALS_H_

#include <signal.h>

#include <string_view>

#include "runtime/terminal/terminal_modes.h"

namespace dictumix {

// The signals of a run on a terminal. While installed:
// - SIGINT and SIGQUIT are ignored;
// - SIGTERM and SIGHUP write the screen's restore bytes (once the screen is
//   marked changed), leave the input's raw mode, then end the process by
//   their default action;
// - SIGTSTP writes the restore bytes (once the screen is marked changed),
//   gives the input its start modes, and stops the process as by default;
//   when it goes on (SIGCONT) the raw mode in force is taken up again and
//   the screen's resumption is noted for the next drawing (Resumed);
// - a SIGTERM, SIGHUP or SIGTSTP that was ignored when they were installed
//   (nohup, a shell without job control) stays ignored.
// The process holds one installation at a time: the handler's state is the
// one global of this file.
class TerminalSignals {
 public:
  TerminalSignals() = default;
  // Removes the handlers, as Remove does.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Installs the handlers: `restoreBytes` (at most 64 bytes) go to
  // `outputFd`, and `modes` (which must outlive the installation) leaves
  // raw mode. Nothing when this or another TerminalSignals is installed.
  void Install(int outputFd, std::string_view restoreBytes, TerminalModes& modes);
  // Puts back the actions of before Install. Safe to call twice.
  void Remove();
  // Whether the screen needs the restore bytes at an ending or stopping signal.
  void MarkScreenChanged(bool changed);
  // Whether the process stopped and went on, with the screen changed, since
  // the last call: the terminal then needs the drawing's modes anew.
  bool Resumed();

 private:
  bool installed_ = false;
  bool terminateInstalled_ = false;
  bool hangUpInstalled_ = false;
  bool stopInstalled_ = false;
  long resumedSeen_ = 0;  // the resumptions already reported by Resumed
  struct sigaction oldInterrupt_ {}, oldQuit_ {}, oldTerminate_ {}, oldHangUp_ {}, oldStop_ {};
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_SIGNALS_H_
