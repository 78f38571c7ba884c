#ifndef DICTUMIX_RUNTIME_BASE_SIGNAL_HOLD_H_
#define DICTUMIX_RUNTIME_BASE_SIGNAL_HOLD_H_

#include <signal.h>

#include <initializer_list>

namespace dictumix {

// Holds a set of signals back on the calling thread for its lifetime, so a
// step they must not cut runs to its end; one that came takes effect once
// the old mask is back (but the SIGPIPE its own writes raised). Where the
// caller holds them all back already, the hold changes nothing.
class SignalHold {
 public:
  // SIGHUP, SIGINT, SIGQUIT and SIGTERM, for a step that must not be cut
  // in the middle (a temporary file made, written and renamed).
  static SignalHold Ending();
  // A long step under Ending looks, to give up early and let the signal
  // end the run.
  static bool EndingSignalWaits();
  // Holds SIGTSTP back: a stop while the cursor query waits for its answer
  // would leave the answer to the shell, and one in the middle of a write
  // would split a sequence.
  static SignalHold Stop();
  // So that a reader gone away fails the write (EPIPE) instead of ending
  // the process; the SIGPIPE raised is taken back. Nothing when not `active`.
  static SignalHold Pipe(bool active);

  // Once the exit status is set: a signal that comes while the run exits
  // cannot turn the status into the signal's.
  static void EndingUntilExit();

  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  SignalHold() = default;
  // A `takeBack` (one of `signals`, or 0) pending at the end is taken back.
  SignalHold(std::initializer_list<int> signals, int takeBack);

  bool held_ = false;     // the hold changed the mask
  int takeBack_ = 0;
  sigset_t previous_{};
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_SIGNAL_HOLD_H_
