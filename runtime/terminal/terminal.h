#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_H_

#include <memory>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// The standard streams as the console uses them: shows the console model on
// the terminal (TERM=dumb: plain lines; NO_COLOR: no colours) and puts it
// back at every end. Cost: the first write before any clear asks for the
// cursor and waits up to a second. SIGINT and SIGQUIT are ignored; SIGTERM,
// SIGHUP and Ctrl-Z put the terminal back first. A refused write is kept
// (OutputFailure), never raised; nothing more is written then.
class Terminal {
 public:
  Terminal(int inputFd, int outputFd);
  // Restores, and puts back the signals' actions of before.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  ConsoleSetup Setup() const;
  // Null when the output is not a terminal.
  Display* ScreenDisplay();
  // For a redirected (or plain) output.
  ByteSink& RedirectedOutput();
  // The first refused console write, or null.
  const RunTimeError* OutputFailure() const;
  // The failure report or the key prompt, in the default colours, at once.
  void WriteReport(std::string_view bytes);
  // One key, typed-ahead keys discarded; at once when the input is not a
  // terminal or the process is in its background.
  void WaitForKey();
  // Safe to call more than once; the signal policy stays until the end.
  void Restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_TERMINAL_TERMINAL_H_
