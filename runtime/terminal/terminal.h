#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_H_

#include <memory>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// The process's standard streams as the console uses them. Decides once
// whether they are terminals and what the terminal can do (its size,
// TERM=dumb: plain lines, NO_COLOR: no colours), shows the console model
// there and puts the terminal back at every end. Nothing reaches the
// terminal before the first console operation that shows something.
// Cost: the first write before any clear asks the terminal where its cursor
// stands and waits up to a second for the answer; a late answer is awaited
// at the end until two seconds after the query.
// Signals while it lives: SIGINT and SIGQUIT are ignored; SIGTERM and SIGHUP
// put the terminal back and end the process; Ctrl-Z puts it back and stops.
// Failure: a write the output refuses is kept (OutputFailure), never raised
// and never a SIGPIPE; the console then writes nothing more.
class Terminal {
 public:
  // The terminal on `inputFd` and `outputFd`, usually 0 and 1.
  Terminal(int inputFd, int outputFd);
  // Puts the terminal back, as Restore does, and the signals' actions of
  // before.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // How the console starts: size, cursor and the redirected flags.
  ConsoleSetup Setup() const;
  // What shows the console model, or null when the output is not a terminal.
  Display* ScreenDisplay();
  // Takes the console's bytes when the output is redirected (or plain).
  ByteSink& RedirectedOutput();
  // The failure of the first console write that the output refused, or
  // null while every write has been taken.
  const RunTimeError* OutputFailure() const;
  // Writes plain bytes (the failure report, the key prompt) in the
  // terminal's default colours, at once.
  void WriteReport(std::string_view bytes);
  // The key prompt's wait: raw mode without echo, keys already typed
  // discarded, then one key. Returns at once when the input is not a
  // terminal or the process is a background job of it.
  void WaitForKey();
  // Shows the cursor mark, resets the scroll region and the colours, and
  // restores the terminal modes. Safe to call more than once. The signal
  // policy stays until the terminal's end.
  void Restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_H_
