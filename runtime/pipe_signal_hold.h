#ifndef DICTUMIX_RUNTIME_PIPE_SIGNAL_HOLD_H_
#define DICTUMIX_RUNTIME_PIPE_SIGNAL_HOLD_H_

#include <signal.h>

namespace dictumix {

// Holds SIGPIPE back for its lifetime while a pipe or socket is written, so
// that a reader that went away makes the write fail (EPIPE) instead of
// ending the process. A SIGPIPE that the held-back write raised is taken
// back before the old signal mask returns; one the caller already held back
// stays the caller's.
class PipeSignalHold {
 public:
  // Holds the signal back when `active`; does nothing otherwise.
  explicit PipeSignalHold(bool active);
  // Takes back the write's own SIGPIPE and restores the signal mask.
  ~PipeSignalHold();
  PipeSignalHold(const PipeSignalHold&) = delete;
  PipeSignalHold& operator=(const PipeSignalHold&) = delete;

 private:
  bool active_ = false;
  sigset_t pipeOnly_;   // set only when active_
  sigset_t previous_;   // set only when active_
};

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_PIPE_SIGNAL_HOLD_H_
