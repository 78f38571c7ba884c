#include "runtime/pipe_signal_hold.h"

#include <pthread.h>
#include <time.h>

namespace dictumix {

PipeSignalHold::PipeSignalHold(bool active) {
  if (!active) return;
  sigemptyset(&pipeOnly_);
  sigaddset(&pipeOnly_, SIGPIPE);
  if (pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_) != 0) return;
  // When the caller holds SIGPIPE back already, what is pending is theirs.
  active_ = sigismember(&previous_, SIGPIPE) != 1;
}

PipeSignalHold::~PipeSignalHold() {
  if (!active_) return;
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    const timespec noWait{};
    sigtimedwait(&pipeOnly_, nullptr, &noWait);
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace dictumix
