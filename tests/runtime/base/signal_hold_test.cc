/*
 * Checks that a hold blocks its signals for as long as the object lives and then puts back the
 * mask it found. The helpers read the thread's mask and the pending signals, so a test can tell a
 * signal that waits from one that was delivered. Signals are raised for real, so a test has a
 * handler or a block in place first; otherwise the default action would end the test program.
 */
#include "runtime/base/signal_hold.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace dictumix {
namespace {

sigset_t CurrentMask() {
  sigset_t mask;
  // With a null new set the call changes nothing and only reports the mask.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

bool Held(int signal) {
  const sigset_t mask = CurrentMask();
  return sigismember(&mask, signal) == 1;
}

bool Pending(int signal) {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
}

// Takes a pending `signal` back, so that no test leaves one behind.
void TakeBack(int signal) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // A zero timeout makes sigtimedwait return at once instead of sleeping when nothing is pending.
  const timespec noWait{};
  while (Pending(signal)) sigtimedwait(&only, nullptr, &noWait);
}

volatile sig_atomic_t handled = 0;
extern "C" void CountHandled(int) { handled = handled + 1; }

// Every signal some case below holds, so a case also shows that its hold leaves the others alone.
constexpr int kWatched[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGPIPE};

TEST(SignalHoldTest, EachHoldHoldsItsSignalsAndRestoresTheMask) {
  struct HoldCase {
    const char* name;
    SignalHold (*make)();
    std::vector<int> held;
  };
  const HoldCase kCases[] = {
      {"ending", [] { return SignalHold::Ending(); }, {SIGHUP, SIGINT, SIGQUIT, SIGTERM}},
      {"stop", [] { return SignalHold::Stop(); }, {SIGTSTP}},
      {"pipe", [] { return SignalHold::Pipe(true); }, {SIGPIPE}},
      {"inactive pipe", [] { return SignalHold::Pipe(false); }, {}},
  };
  for (const HoldCase& c : kCases) {
    // A signal blocked from the start would make the checks inside the hold pass for nothing.
    for (const int signal : kWatched) ASSERT_FALSE(Held(signal)) << c.name << ": held before, signal " << signal;
    {
      const SignalHold hold = c.make();
      for (const int signal : kWatched) {
        const bool expected = std::find(c.held.begin(), c.held.end(), signal) != c.held.end();
        EXPECT_EQ(Held(signal), expected) << c.name << ", signal " << signal;
      }
    }
    for (const int signal : kWatched) EXPECT_FALSE(Held(signal)) << c.name << ": held after, signal " << signal;
  }
}

TEST(SignalHoldTest, AnEndingSignalWaitsForTheEndOfTheHold) {
  handled = 0;
  struct sigaction action {}, previous {};
  action.sa_handler = CountHandled;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &action, &previous), 0);
  {
    const SignalHold hold = SignalHold::Ending();
    EXPECT_FALSE(SignalHold::EndingSignalWaits());
    raise(SIGTERM);
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(Pending(SIGTERM));
    EXPECT_TRUE(SignalHold::EndingSignalWaits()) << "a long step under the hold can see it waiting";
  }
  // The end of the hold unblocks SIGTERM, and the waiting signal is delivered then, once.
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(SignalHold::EndingSignalWaits());
  sigaction(SIGTERM, &previous, nullptr);
}

TEST(SignalHoldTest, AnInnerHoldLeavesTheOuterOneHolding) {
  {
    const SignalHold outer = SignalHold::Ending();
    { const SignalHold inner = SignalHold::Ending(); }
    // The inner hold must restore the mask it found, in which SIGTERM was already blocked, and not
    // simply unblock its signals.
    EXPECT_TRUE(Held(SIGTERM));
  }
  EXPECT_FALSE(Held(SIGTERM));
}

TEST(SignalHoldTest, AWriteToAPipeWithoutReaderFailsAndLeavesNoSignal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With no reader left, the write below fails with EPIPE and raises SIGPIPE.
  close(fds[0]);
  ssize_t written = 0;
  int error = 0;
  {
    const SignalHold hold = SignalHold::Pipe(true);
    written = write(fds[1], "x", 1);
    // Saved at once, since later calls, the end of the hold included, may change errno.
    error = errno;
    EXPECT_TRUE(Pending(SIGPIPE));
  }
  close(fds[1]);
  EXPECT_EQ(written, -1);
  EXPECT_EQ(error, EPIPE);
  // The signal was pending inside the hold, so the hold must have taken it back before unblocking;
  // delivered, it would have ended the program.
  EXPECT_FALSE(Pending(SIGPIPE));
  EXPECT_FALSE(Held(SIGPIPE));
}

TEST(SignalHoldTest, ASigpipeTheCallerHeldBackStaysTheCallers) {
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous), 0);
  // Pending before the hold begins, so it is not the hold's to remove.
  raise(SIGPIPE);
  { const SignalHold hold = SignalHold::Pipe(true); }
  EXPECT_TRUE(Pending(SIGPIPE));
  EXPECT_TRUE(Held(SIGPIPE));
  // Must come before the old mask returns, which would let the pending SIGPIPE through.
  TakeBack(SIGPIPE);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
}  // namespace dictumix
