/*
 * Blocks four signals on construction and restores the thread's earlier mask on destruction.
 */
#include "runtime/ending_signal_hold.h"

#include <pthread.h>

#include <initializer_list>

namespace dictumix {

EndingSignalHold::EndingSignalHold() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&ending, signal);
  held_ = pthread_sigmask(SIG_BLOCK, &ending, &previous_) == 0;
}

EndingSignalHold::~EndingSignalHold() {
  // Setting the whole old mask keeps blocked what was blocked before.
  if (held_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace dictumix
