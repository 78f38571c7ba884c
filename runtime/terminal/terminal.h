#ifndef DICTUMIX_RUNTIME_TERMINAL_TERMINAL_H_
#define DICTUMIX_RUNTIME_TERMINAL_TERMINAL_H_

#include <memory>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/errors/run_time_error.h"

namespace dictumix {

// The process's standard streams as the console uses them. Decides once, at
// construction, whether the standard output and input are terminals and what
// the terminal can do (size, cursor position, TERM=dumb, NO_COLOR). On a
// terminal it shows the console model (code page 437 glyphs in UTF-8, colours
// as SGR sequences, the text area as a scroll region, the cursor mark hidden)
// and puts the terminal back at every end, signals included.
//
// - The terminal is first touched at the first console operation that shows
//   something: a run that fails before that leaves it as it was.
// - The cursor's start comes from a cursor-position query, asked only when
//   the console first writes before any clear (the display's StartCursor),
//   of the output's terminal: read on the input when it is that terminal,
//   else on the output when it is open for reading, else on the terminal
//   opened by its name. It is asked only when the process is no background
//   job and may hand keys back to the terminal's input (TIOCSTI): the keys
//   typed before the answer go back, in order, without echo, for the shell.
//   Otherwise, and without an answer within a second, the cursor is taken
//   to stand on the bottom row. A late answer is awaited without echo until
//   two seconds after the query at the end, taken out of the input and the
//   keys around it handed back: it never shows or reaches the shell, unless
//   it comes later still.
// - NO_COLOR (set and not empty): no SGR sequence at all; places and glyphs
//   as usual. TERM=dumb: no escape sequence at all; the console writes plain
//   lines of glyphs under the redirected-output rules (Setup().PlainOutput),
//   while OutputRedirected stays false, so a failure still waits for a key.
// - While it lives, whatever the outputs are (terminal, file or pipe),
//   SIGINT and SIGQUIT are ignored, and SIGTERM and SIGHUP (unless already
//   ignored) put the terminal back and then end the process by their
//   default action. SIGTSTP (Ctrl-Z; unless already ignored) puts the
//   terminal back and stops the process; when it goes on, the input's raw
//   mode is taken up again and the next drawing first sends the cursor
//   mark's hiding, the scroll region, the cursor's place and the colours
//   anew. A stop waits for the bytes of an operation under way.
// - A console write that the output refuses is the failure of the system
//   error (a full disk 61, a pipe without a reader 75, a failing terminal
//   57), kept for the end of the run (OutputFailure) rather than raised:
//   the console writes nothing more, and the run goes on to complete its
//   files. A broken pipe never ends the process by SIGPIPE. The report,
//   the prompt and the restoring never fail.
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
