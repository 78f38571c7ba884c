#ifndef DICTUMIX_RUNTIME_BASE_SIGNAL_HOLD_H_
#define DICTUMIX_RUNTIME_BASE_SIGNAL_HOLD_H_

#include <signal.h>

#include <initializer_list>

namespace dictumix {

// Holds a set of signals back for its lifetime, on the calling thread, so
// that a step that such a signal must not cut runs to its end. A held
// signal that comes meanwhile stays pending and takes effect, by its
// handler or its default action, as soon as the old mask is back; the one
// exception is the SIGPIPE hold, which takes back the SIGPIPE that its own
// writes raised. When the caller holds every signal of the set back
// already, the hold changes nothing and leaves what is pending to the
// caller. SIGKILL cannot be held.
class SignalHold {
 public:
  // Holds back the signals that end a run from outside (SIGHUP, SIGINT,
  // SIGQUIT and SIGTERM), for a step that must not be cut in the middle
  // (a temporary file made, written and renamed).
  static SignalHold Ending();
  // True when one of the signals that Ending holds back is waiting, held
  // back: a long step under that hold looks, to give up early and let the
  // signal end the run.
  static bool EndingSignalWaits();
  // Holds SIGTSTP back: a stop while the cursor query waits for its answer
  // would leave the answer to the shell, and one in the middle of a write
  // would split a sequence.
  static SignalHold Stop();
  // When `active`, holds SIGPIPE back while a pipe or socket is written, so
  // that a reader that went away makes the write fail (EPIPE) instead of
  // ending the process; the SIGPIPE that the write raised is taken back
  // before the old mask returns. Does nothing when not `active`.
  static SignalHold Pipe(bool active);

  // Holds the signals that Ending holds back for the rest of the process,
  // once its exit status is set: one that comes while the run puts its
  // handlers back and exits stays pending and cannot turn the status into
  // the signal's.
  static void EndingUntilExit();

  // Takes back what the hold must take back and restores the signal mask.
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  // A hold that does nothing.
  SignalHold() = default;
  // Holds `signals` back; a `takeBack` (one of them, or 0 for none) that
  // is pending at the end is taken back.
  SignalHold(std::initializer_list<int> signals, int takeBack);

  bool held_ = false;     // the hold changed the mask, so the end restores it
  int takeBack_ = 0;
  sigset_t previous_{};   // the mask before the hold
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_BASE_SIGNAL_HOLD_H_
