#ifndef DICTUMIX_RUNTIME_ENDING_SIGNAL_HOLD_H_
#define DICTUMIX_RUNTIME_ENDING_SIGNAL_HOLD_H_

#include <signal.h>

namespace dictumix {

// Holds back, for its lifetime, the signals that end a run from outside
// (SIGHUP, SIGINT, SIGQUIT and SIGTERM), so that a step that must not be
// cut in the middle (a temporary file made, written and renamed) runs to
// its end. A signal that comes meanwhile stays pending and takes effect, by
// its handler or its default action, as soon as the old mask is back.
// SIGKILL cannot be held.
class EndingSignalHold {
 public:
  // Holds the signals back.
  EndingSignalHold();
  // Restores the signal mask of before.
  ~EndingSignalHold();
  EndingSignalHold(const EndingSignalHold&) = delete;
  EndingSignalHold& operator=(const EndingSignalHold&) = delete;

 private:
  bool held_ = false;
  sigset_t previous_;  // set only when held_
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_ENDING_SIGNAL_HOLD_H_
