/*
 * Blocks signals in the calling thread's mask. A hold's constructor saves the old mask in
 * previous_ and its destructor puts that mask back, so nested holds must end in the reverse order
 * of their making. EndingUntilExit saves no mask, so nothing here undoes it.
 */
#include "runtime/base/signal_hold.h"

#include <pthread.h>
#include <time.h>

namespace dictumix {

namespace {

// The signals that end a run from outside.
constexpr std::initializer_list<int> kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

}  // namespace

SignalHold SignalHold::Ending() { return SignalHold(kEndingSignals, 0); }

bool SignalHold::EndingSignalWaits() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (const int signal : kEndingSignals) {
    if (sigismember(&pending, signal) == 1) return true;
  }
  return false;
}

void SignalHold::EndingUntilExit() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kEndingSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

SignalHold SignalHold::Stop() { return SignalHold({SIGTSTP}, 0); }

SignalHold SignalHold::Pipe(bool active) {
  if (!active) return SignalHold();
  return SignalHold({SIGPIPE}, SIGPIPE);
}

SignalHold::SignalHold(std::initializer_list<int> signals, int takeBack) {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : signals) sigaddset(&held, signal);
  // On failure held_ stays false and the destructor leaves the mask alone.
  if (pthread_sigmask(SIG_BLOCK, &held, &previous_) != 0) return;
  for (const int signal : signals) {
    // One newly blocked signal is enough to make the destructor restore the mask.
    if (sigismember(&previous_, signal) != 1) held_ = true;
  }
  takeBack_ = takeBack;
}

SignalHold::~SignalHold() {
  if (!held_) return;
  sigset_t pending;
  // Done while the signal is still blocked: restoring the mask first would deliver it.
  if (takeBack_ != 0 && sigpending(&pending) == 0 && sigismember(&pending, takeBack_) == 1) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, takeBack_);
    const timespec noWait{};
    sigtimedwait(&only, nullptr, &noWait);
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace dictumix
